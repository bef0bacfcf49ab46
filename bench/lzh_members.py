"""The members of an LHA archive of level-2 headers, as the benchmark needs
them: packed size and method by stored name, without decoding anything."""
import struct


def members(path):
    # Level-2 header: total header size at 0, method at 2, packed size at 7,
    # the extended headers from 24 (type 1 holds the file name).
    data, pos, out = open(path, "rb").read(), 0, {}
    while pos < len(data) and data[pos] != 0:
        total, (packed,) = struct.unpack_from("<H", data, pos)[0], struct.unpack_from("<I", data, pos + 7)
        method, at, name = data[pos + 2:pos + 7].decode(), pos + 24, None
        size = struct.unpack_from("<H", data, at)[0]
        at += 2
        while size:
            if data[at] == 1:
                name = data[at + 1:at + size - 2].decode("latin-1")
            at += size - 2
            size = struct.unpack_from("<H", data, at)[0]
            at += 2
        out[name] = (packed, method)
        pos += total + packed
    return out


def compressed_data(ours_path, theirs_path):
    """The packed data of two archives of the same files, headers left out,
    over the members that at least one of them compresses (a member both
    store is the same bytes in both and says nothing of a compressor); and
    how many both store."""
    ours, theirs = members(ours_path), members(theirs_path)
    both = {name for name, (_, method) in ours.items() if method == "-lh0-" and theirs[name][1] == "-lh0-"}
    return (sum(packed for name, (packed, _) in ours.items() if name not in both),
            sum(packed for name, (packed, _) in theirs.items() if name not in both), len(both))
