#!/usr/bin/env python3
"""pe_checks.py BINARY...

Reads from each Windows binary what the release promises about it, and
prints one line per check ("ok: ..." or "FAIL: ..."); exits 1 when one
fails. make dist refuses to pack binaries that fail, and the zip's test reads
the binaries it unpacked the same way.
  - ASLR with high-entropy addresses and DEP (DllCharacteristics), and the
    relocations without which the system cannot move the image;
  - stack protection and _FORTIFY_SOURCE: the reports of GCC's libssp, linked
    in statically, are in the image only when some function calls its
    __stack_chk_fail or a checking variant (__memcpy_chk, ...);
  - for a program, its manifest resource: run as invoker, Windows 7 to 11
    named as supported, long paths.
Control Flow Guard is not checked: GCC and binutils for mingw-w64 cannot
build it.
"""
import struct
import sys
import xml.etree.ElementTree as ET

HIGH_ENTROPY_VA, DYNAMIC_BASE, NX_COMPAT = 0x0020, 0x0040, 0x0100
RT_MANIFEST = 24
SUPPORTED_OS = {
    '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}': 'Windows 7',
    '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}': 'Windows 8',
    '{1f676c76-80e1-4239-95bb-83d0f6d0da78}': 'Windows 8.1',
    '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}': 'Windows 10 and 11',
}
ASM_V1 = '{urn:schemas-microsoft-com:asm.v1}'
ASM_V3 = '{urn:schemas-microsoft-com:asm.v3}'
COMPATIBILITY = '{urn:schemas-microsoft-com:compatibility.v1}'
SETTINGS_2016 = '{http://schemas.microsoft.com/SMI/2016/WindowsSettings}'


class Image:
    def __init__(self, data):
        self.data = data
        pe, = struct.unpack_from('<I', data, 0x3C)
        if data[pe:pe + 4] != b'PE\0\0':
            raise ValueError('not a PE image')
        sections, optional_size = struct.unpack_from('<H12xH', data, pe + 6)
        self.characteristics, = struct.unpack_from('<H', data, pe + 22)
        optional = pe + 24
        if struct.unpack_from('<H', data, optional)[0] != 0x20B:
            raise ValueError('not a 64-bit image')
        self.dll_characteristics, = struct.unpack_from('<H', data, optional + 70)
        self.directories = [struct.unpack_from('<II', data, optional + 112 + 8 * i) for i in range(16)]
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            name = data[at:at + 8].rstrip(b'\0').decode('latin-1')
            size, rva, raw_size, raw = struct.unpack_from('<IIII', data, at + 8)
            self.sections.append((name, rva, max(size, raw_size), raw))

    def offset(self, rva):
        for _, start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError('RVA %#x outside every section' % rva)

    def resources(self, kind):
        """The data of every resource of the given type."""
        rva, size = self.directories[2]
        if not size:
            return []
        root = self.offset(rva)

        def entries(table):
            named, ids = struct.unpack_from('<HH', self.data, table + 12)
            for i in range(named + ids):
                key, target = struct.unpack_from('<II', self.data, table + 16 + 8 * i)
                yield key, target

        def leaves(target):
            if target & 0x80000000:
                for _, inner in entries(root + (target & 0x7FFFFFFF)):
                    yield from leaves(inner)
            else:
                data_rva, data_size = struct.unpack_from('<II', self.data, root + target)
                at = self.offset(data_rva)
                yield self.data[at:at + data_size]

        return [leaf for key, target in entries(root) if key == kind for leaf in leaves(target)]


def check(path):
    results = []
    def expect(what, condition):
        results.append(('ok: ' if condition else 'FAIL: ') + '%s: %s' % (path, what))

    data = open(path, 'rb').read()
    image = Image(data)
    flags = image.dll_characteristics
    expect('ASLR (DYNAMIC_BASE)', flags & DYNAMIC_BASE)
    expect('high-entropy addresses (HIGH_ENTROPY_VA)', flags & HIGH_ENTROPY_VA)
    expect('DEP (NX_COMPAT)', flags & NX_COMPAT)
    expect('relocations kept (.reloc), so that the image can move',
           any(name == '.reloc' for name, *_ in image.sections) and not image.characteristics & 0x0001)
    expect('stack protection (libssp\'s __stack_chk_fail linked in)', b'*** stack smashing detected ***' in data)
    expect('_FORTIFY_SOURCE (libssp\'s __chk_fail linked in)', b'*** buffer overflow detected ***' in data)
    if not image.characteristics & 0x2000:  # a program, not a DLL
        manifests = image.resources(RT_MANIFEST)
        expect('one manifest resource', len(manifests) == 1)
        if manifests:
            root = ET.fromstring(manifests[0])
            level = root.find('%strustInfo/%ssecurity/%srequestedPrivileges/%srequestedExecutionLevel' %
                              (ASM_V3, ASM_V3, ASM_V3, ASM_V3))
            expect('requestedExecutionLevel asInvoker, no uiAccess',
                   level is not None and level.get('level') == 'asInvoker' and level.get('uiAccess') == 'false')
            ids = {e.get('Id') for e in root.iter(COMPATIBILITY + 'supportedOS')}
            for guid, name in SUPPORTED_OS.items():
                expect('supportedOS %s' % name, guid in ids)
            long_paths = [e.text for e in root.iter(SETTINGS_2016 + 'longPathAware')]
            expect('longPathAware', long_paths == ['true'])
    return results


def main():
    failed = False
    for path in sys.argv[1:]:
        try:
            lines = check(path)
        except (OSError, ValueError, struct.error, ET.ParseError) as e:
            lines = ['FAIL: %s: %s' % (path, e)]
        for line in lines:
            print(line)
            failed = failed or line.startswith('FAIL')
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
