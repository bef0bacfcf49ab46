#!/usr/bin/env python3
"""make_seeds.py OUT [JLHA]

Writes the starting corpus of every fuzz target into OUT/<target>/: archives
with every header kind the library reads (levels 0 to 3, extended headers
0x00, 0x01, 0x02, 0x40, 0x41, 0x42, 0x44/0x45, 0x50, OS ID K, symbolic links,
folders) and every method (-lh0-, -lh4- to -lh7-, -lhd-); raw -lh4- to -lh7-
streams; command texts, command lines, settings values, drop lists and text.
Made here from the format rather than stored, so that no binary is kept in
the tree. With JLHA (the path of jlha), archives of that writer are added,
whose -lh5- to -lh7- data holds real matches.
"""
import os
import struct
import subprocess
import sys
import tempfile


def crc16(data, crc=0):
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


class Bits:
    def __init__(self):
        self.value, self.count = 0, 0

    def put(self, n, v):
        self.value = self.value << n | v
        self.count += n

    def bytes(self):
        pad = -self.count % 8
        return (self.value << pad).to_bytes((self.count + pad) // 8, 'big')


# The bit widths of the P table's count: -lh4- and -lh5- 4, -lh6- and -lh7- 5.
PBITS = {'-lh4-': 4, '-lh5-': 4, '-lh6-': 5, '-lh7-': 5}


def literal_stream(method, data):
    """A valid stream of literals only: every byte its own 8-bit code (a
    complete code of 256 lengths 8, sent with the single-symbol T table that
    stands for length 8), no P symbol used."""
    bits = Bits()
    for start in range(0, max(len(data), 1), 65535):
        block = data[start:start + 65535]
        bits.put(16, len(block))
        bits.put(5, 0), bits.put(5, 10)      # T: every C length is 10 - 2 = 8
        bits.put(9, 256)                     # C: lengths of symbols 0..255, 0 bits each
        bits.put(PBITS[method], 0), bits.put(PBITS[method], 0)
        for b in block:
            bits.put(8, b)
    return bits.bytes()


def packed(method, data):
    if method in PBITS:
        return literal_stream(method, data)
    return data


def checksum(header):
    return sum(header[2:]) & 0xFF


def level0(path, data, method='-lh0-', area=b''):
    body = packed(method, data)
    h = bytearray(22)
    h[0] = 22 + len(path) + len(area)
    h[2:7] = method.encode()
    struct.pack_into('<II', h, 7, len(body), len(data))
    h[19], h[21] = 0x20, len(path)
    h += path + struct.pack('<H', crc16(data)) + area
    h[1] = checksum(h)
    return bytes(h) + body


def level1(name, data, method='-lh0-', ext=(), os_id=b'U'):
    body = packed(method, data)
    chain = b''
    sizes = [len(d) + 3 for _, d in ext] + [0]
    for (kind, d), nxt in zip(ext, sizes[1:]):
        chain += bytes([kind]) + d + struct.pack('<H', nxt)
    h = bytearray(22)
    h[0] = 25 + len(name)
    h[2:7] = method.encode()
    struct.pack_into('<II', h, 7, len(body) + len(chain), len(data))
    h[19], h[20], h[21] = 0x20, 1, len(name)
    h += name + struct.pack('<H', crc16(data)) + os_id + struct.pack('<H', sizes[0])
    h[1] = checksum(h)
    return bytes(h) + chain + body


def level2(ext, data, method='-lh0-', os_id=b'W', sizes=None):
    body = packed(method, data)
    h = bytearray(24)
    h[2:7] = method.encode()
    struct.pack_into('<III', h, 7, *(sizes or (len(body), len(data), 1700000000)))
    h[19], h[20] = 0x20, 2
    struct.pack_into('<H', h, 21, crc16(data))
    h[23] = os_id[0]
    chain = [(0x00, b'\0\0')] + list(ext)
    h += struct.pack('<H', len(chain[0][1]) + 3)
    for i, (kind, d) in enumerate(chain):
        nxt = len(chain[i + 1][1]) + 3 if i + 1 < len(chain) else 0
        h += bytes([kind]) + d + struct.pack('<H', nxt)
    # OS-9/68K leaves the length field's own two bytes out.
    struct.pack_into('<H', h, 0, len(h) - (2 if os_id == b'K' else 0))
    struct.pack_into('<H', h, 27, crc16(h))
    return bytes(h) + body


def level3(name, data, method='-lh0-'):
    body = packed(method, data)
    ext = b'\x01' + name
    h = bytearray(32)
    struct.pack_into('<H', h, 0, 4)
    h[2:7] = method.encode()
    struct.pack_into('<II', h, 7, len(body), len(data))
    h[19], h[20] = 0x20, 3
    struct.pack_into('<H', h, 21, crc16(data))
    h[23] = ord('U')
    struct.pack_into('<II', h, 24, 32 + len(ext) + 4, len(ext) + 4)
    return bytes(h) + ext + b'\0\0\0\0' + body


def utf16(text):
    return text.encode('utf-16-le')


TEXT = b'Sorvani packs files. ' * 6
SYMLINK_MODE = struct.pack('<H', 0o120777)


def archives():
    """(name, bytes) of hand-made archives, each ending in the end marker."""
    sizes42 = struct.pack('<QQ', len(TEXT), len(TEXT))
    members = {
        'level0': level0(b'DIR\\\x95\x5c.TXT', TEXT),
        'level0-unix-symlink': level0(b'link|..\\target', b'', '-lhd-',
                                      b'U\0\0\0\0\0' + SYMLINK_MODE + b'\xe8\x03\xe8\x03'),
        'level1': level1(b'b.txt', TEXT, ext=[(0x02, b'Sub\xff'), (0x50, b'\xa4\x81')]),
        'level1-0x42': level1(b'big.bin', TEXT, ext=[(0x42, struct.pack('<QQ', len(TEXT) + 19, len(TEXT)))]),
        'level1-symlink': level1(b'link|target', b'', '-lhd-', ext=[(0x50, SYMLINK_MODE)]),
        'level2': level2([(0x01, b'\x95\x5c.txt'), (0x02, b'\x8e\x91\x97\xbf\xff'), (0x40, b'\x20\0'),
                          (0x41, struct.pack('<QQQ', *[133000000000000000] * 3))], TEXT),
        'level2-0x42': level2([(0x01, b'huge.bin'), (0x42, sizes42)], TEXT, sizes=(0, 0, 1700000000)),
        'level2-0x44-0x45': level2([(0x01, b'caf_.txt'), (0x44, utf16('café.txt')), (0x02, b'__\xff'),
                                    (0x45, utf16('폴더\uffff'))], TEXT),
        'level2-os9': level2([(0x01, b'os9.txt'), (0x02, b'dir\xff')], TEXT, os_id=b'K'),
        'level2-symlink': level2([(0x01, b'target'), (0x02, b'dir\xfflink|..\xff'), (0x50, SYMLINK_MODE)], b'',
                                 '-lhd-'),
        'level2-folder': level2([(0x02, b'sub\xff'), (0x40, b'\x10\0')], b'', '-lhd-'),
        'level3': level3(b'd.txt', TEXT),
    }
    for method in ('-lh4-', '-lh5-', '-lh6-', '-lh7-'):
        members['level2' + method] = level2([(0x01, method[1:4].encode() + b'.txt')], TEXT, method)
    yield from ((name, m + b'\0') for name, m in members.items())
    yield 'all-levels', b''.join(members.values()) + b'\0'
    yield 'empty', b''
    yield 'end-marker', b'\0'


def jlha_archives(jlha):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, 'a.txt'), 'wb') as f:
            f.write(b'hello hello hello\n' * 20)
        os.mkdir(os.path.join(work, 'dir'))
        with open(os.path.join(work, 'dir', 'b.txt'), 'wb') as f:
            f.write(bytes(range(256)) * 4 + TEXT * 10)
        for name, option in (('jlha-level0', 'a0'), ('jlha-level1', 'a1'), ('jlha-level2', 'a2'),
                             ('jlha-lh6', 'ao6'), ('jlha-lh7', 'ao7')):
            out = os.path.join(work, name + '.lzh')
            if subprocess.run([jlha, option, out, 'a.txt', 'dir/b.txt'], cwd=work, capture_output=True).returncode:
                continue
            if os.path.exists(out):
                with open(out, 'rb') as f:
                    yield name, f.read()


def level2_streams(archive):
    """(method, original size, stream) of each -lh4- to -lh7- member of a
    level-2 archive."""
    pos = 0
    while pos + 22 <= len(archive) and archive[pos] != 0 and archive[pos + 20] == 2:
        size, = struct.unpack_from('<H', archive, pos)
        method = archive[pos + 2:pos + 7].decode('latin-1')
        packed_size, original = struct.unpack_from('<II', archive, pos + 7)
        if method in PBITS:
            yield method, original, archive[pos + size:pos + size + packed_size]
        pos += size + packed_size


def main():
    out = sys.argv[1]
    jlha = sys.argv[2] if len(sys.argv) > 2 else None
    seeds = {t: {} for t in ('archive_reader', 'archive_add', 'lh_decoder', 'library_command', 'command_line',
                             'text', 'settings', 'drop_list')}
    found = list(archives()) + (list(jlha_archives(jlha)) if jlha else [])
    for name, data in found:
        seeds['archive_reader'][name] = data
        seeds['archive_add'][name] = data
    selector = {'-lh5-': 0, '-lh6-': 1, '-lh7-': 2, '-lh4-': 3}
    n = 0
    for name, data in found:
        for method, original, stream in level2_streams(data):
            piece = n * 37 % 256
            seeds['lh_decoder']['%s-%d' % (name, n)] = (bytes([selector[method]]) + struct.pack('<I', original)[:3] +
                                                       bytes([piece]) + stream)
            n += 1
    commands = ['a -rxa1 "C:\\My Out\\arc.lzh"  C:\\Work\\  a.txt "My File.txt" Docs\\*.*',
                'a -x -e C:\\Work\\arc.lzh C:\\Work\\arc.lzh C:\\Work\\ Sub\\*.*',
                'a C:\\arc.lzh \\\\server\\share\\ "\u8cc7\u6599\\\u8868.txt"']
    for i, c in enumerate(commands):
        seeds['library_command']['utf8-%d' % i] = b'\0' + c.encode()
        try:
            seeds['library_command']['cp932-%d' % i] = b'\1' + c.encode('cp932')
        except UnicodeEncodeError:
            pass
    for i, line in enumerate(['"C:\\Program Files\\Sorvani\\Sorvani.exe" C:\\Work\\a.txt "C:\\My Docs\\"',
                              'Sorvani.exe ""C:\\a b"" c\\"d \t e', 'x "unclosed quote']):
        seeds['command_line']['line-%d' % i] = line.encode()
    for i, t in enumerate(['資料\\表.txt', 'café 폴더 \U0001F600', 'ASCII only']):
        seeds['text']['utf8-%d' % i] = t.encode()
        seeds['text']['utf16-%d' % i] = utf16(t)
    seeds['text']['lone-surrogate'] = b'a\0\x00\xd8b\0'
    seeds['text']['generalized'] = b'a\xed\xa0\x80b'
    seeds['settings']['desktop'] = 'C:\\Users\\me\\Desktop\\アーカイブ.lzh\0ON'.encode()
    seeds['settings']['blank'] = b'D:\\My Archives\\arc.lzh\0OFF'
    seeds['drop_list']['one-folder'] = b'C:\\Work\\a.txt\0C:\\Work\\Docs\\\0C:\\Work\\My File.txt'
    seeds['drop_list']['two-drives'] = b'C:\\A\\same.txt\0D:\\B\\same.txt\0\\\\srv\\share\\x.txt'
    seeds['drop_list']['japanese'] = 'C:\\資料\\ソフト\\表.txt\0C:\\資料\\*.txt'.encode()
    for target, files in seeds.items():
        os.makedirs(os.path.join(out, target), exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(out, target, name), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main()
