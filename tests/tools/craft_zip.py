#!/usr/bin/env python3
"""Zip archives that ordinary tools do not write, for mksfx's input checks.

Usage: craft_zip.py CASE OUT

Each case builds a small archive record by record, as the ZIP application note lays them
out, and departs from an ordinary one in a single way (see CASES at the end).
"""
import struct
import sys
import zlib

LOCAL = 0x04034B50
CENTRAL = 0x02014B50
END = 0x06054B50
DESCRIPTOR = 0x08074B50
ZIP64_END = 0x06064B50
ZIP64_LOCATOR = 0x07064B50
MARK = 0xFFFFFFFF  # the value is in the zip64 block or record
DOS_DATE = (46 << 9) | (1 << 5) | 2  # 2026-01-02


class Entry:
    """One entry; local and central hold overrides of the fields each header writes."""

    def __init__(self, name, data, method=8, flags=0, extra=b''):
        self.name = name
        self.method = method
        self.flags = flags
        self.crc = zlib.crc32(data)
        self.size = len(data)
        if method == 8:
            packer = zlib.compressobj(9, zlib.DEFLATED, -15)
            self.payload = packer.compress(data) + packer.flush()
        else:
            self.payload = data
        self.local = {'extra': extra}
        self.central = {'extra': extra}
        self.descriptor = b''  # bytes written right after the data
        self.made_by = 0x031E  # Unix, version 3.0

    def fields(self, overrides):
        fields = dict(flags=self.flags, method=self.method, crc=self.crc,
                      csize=len(self.payload), usize=self.size, name=self.name, extra=b'')
        fields.update(overrides)
        return fields

    def local_header(self):
        f = self.fields(self.local)
        return struct.pack('<IHHHHHIIIHH', LOCAL, 20, f['flags'], f['method'], 0, DOS_DATE,
                           f['crc'], f['csize'], f['usize'], len(f['name']),
                           len(f['extra'])) + f['name'] + f['extra']

    def central_header(self, offset):
        f = self.fields(self.central)
        return struct.pack('<IHHHHHHIIIHHHHHII', CENTRAL, self.made_by, 20, f['flags'], f['method'], 0,
                           DOS_DATE, f['crc'], f['csize'], f['usize'], len(f['name']),
                           len(f['extra']), 0, 0, 0, 0o100644 << 16,
                           offset) + f['name'] + f['extra']

    def record(self):
        return self.local_header() + self.payload + self.descriptor


def archive(entries, listed=None, zip64=False):
    """The entries one after the other, then a directory of listed (default: all of them);
    an item of listed is an entry, or (entry, offset) for a record pointing elsewhere.
    With zip64, every size, offset and count that can be is at its mark, the true values in
    zip64 blocks and a zip64 end record, although all of them fit in 32 bits."""
    out = b''
    offsets = {}
    for entry in entries:
        offsets[id(entry)] = len(out)
        if zip64:
            entry.local.update(csize=MARK, usize=MARK, extra=struct.pack(
                '<HHQQ', 0x0001, 16, entry.size, len(entry.payload)) + entry.local['extra'])
        out += entry.record()
    directory = b''
    items = entries if listed is None else listed
    for item in items:
        entry, offset = item if isinstance(item, tuple) else (item, offsets[id(item)])
        if zip64:
            entry.central.update(csize=MARK, usize=MARK, extra=struct.pack(
                '<HHQQQ', 0x0001, 24, entry.size, len(entry.payload), offset) +
                entry.central['extra'])
            offset = MARK
        directory += entry.central_header(offset)
    count, size, start = len(items), len(directory), len(out)
    if not zip64:
        return out + directory + struct.pack('<IHHHHIIH', END, 0, 0, count, count, size, start, 0)
    zip64_end = struct.pack('<IQHHIIQQQQ', ZIP64_END, 44, 0x031E, 45, 0, 0, count, count, size, start)
    locator = struct.pack('<IIQI', ZIP64_LOCATOR, 0, start + size, 1)
    return (out + directory + zip64_end + locator +
            struct.pack('<IHHHHIIH', END, 0, 0, 0xFFFF, 0xFFFF, MARK, MARK, 0))


def text(n):
    return b''.join(b'line %d\n' % (i * 7919 % 1000) for i in range(n))


def three():
    return [Entry(b'data/a.txt', b'hello\n'), Entry(b'data/b.txt', text(2000)),
            Entry(b'data/c.txt', text(300))]


def listed_300_times():
    a, b, c = three()
    return archive([a, b, c], [a, b] + [c] * 300)


def local_name_differs():
    a, b, c = three()
    b.local['name'] = b'data/B.txt'
    return archive([a, b, c])


def local_field_differs(field, value):
    def make():
        a, b, c = three()
        b.local[field] = value(b)
        return archive([a, b, c])
    return make


def descriptor_differs():
    a, b, c = three()
    b.flags |= 0x08
    b.local.update(crc=0, csize=0, usize=0)
    b.descriptor = struct.pack('<IIII', DESCRIPTOR, b.crc ^ 1, len(b.payload), b.size)
    return archive([a, b, c])


def descriptor_variant(signature, wide):
    # Both kinds of data descriptor that the application note allows besides the usual one.
    def make():
        a, b, c = three()
        b.flags |= 0x08
        b.local.update(crc=0, csize=0, usize=0)
        sizes = struct.pack('<QQ' if wide else '<II', len(b.payload), b.size)
        b.descriptor = (struct.pack('<I', DESCRIPTOR) if signature else b'') + \
            struct.pack('<I', b.crc) + sizes
        return archive([a, b, c])
    return make


def duplicate_names():
    return archive([Entry(b'data/same.txt', b'first\n'), Entry(b'data/same.txt', b'second\n')])


def overlap():
    # A stored entry whose data hold a whole second entry, which the directory also lists.
    inner = Entry(b'data/inner.txt', text(100))
    outer = Entry(b'data/outer.bin', inner.record() + b'tail', method=0)
    return archive([outer], [outer, (inner, 30 + len(outer.name))])


def unlisted(dropped):
    def make():
        entries = three()
        return archive(entries, [e for i, e in enumerate(entries) if i != dropped])
    return make


def zip64_entry_over_4gb():
    a, b, c = three()
    # The central record of b says its size is in the zip64 block: 5 GB.
    b.central.update(usize=0xFFFFFFFF, extra=struct.pack('<HHQ', 0x0001, 8, 5 << 30))
    return archive([a, b, c])


def unicode_path(stale, utf8='File 2 - \u00f6.txt'.encode()):
    # Stored in code page 437 (0x94 is o with diaeresis) with its UTF-8 name beside it, as
    # Info-ZIP writes it; a stale block carries the CRC of a name the entry no longer has.
    stored = b'File 2 - \x94.txt'
    crc = zlib.crc32(b'File 2 - o.txt' if stale else stored)
    block = struct.pack('<HHBI', 0x7075, 5 + len(utf8), 1, crc) + utf8
    return archive([Entry(b'File 1.txt', b'one\n'), Entry(stored, b'two\n', extra=block)])


def zip64_everywhere(prefix=b''):
    # As .NET and Java write when told to use zip64; behind a prefix that no offset counts,
    # the zip64 end record is found in front of its locator.
    return prefix + archive(three(), zip64=True)


def made_on(made_by, name, data):
    entry = Entry(name, data)
    entry.made_by = made_by
    return entry


def made_on_dos_and_unix():
    """Unflagged names beyond ASCII: two made on MS-DOS (version made by 0), one in code
    page 437, one whose bytes happen to be valid UTF-8; and one made on Unix in UTF-8."""
    return archive([made_on(0x0014, b'Gr\x94\xe1e.txt', b'dos 437\n'),
                    made_on(0x0014, b'caf\xc3\xa9.txt', b'dos utf-8 bytes\n'),
                    made_on(0x031E, b'unix-caf\xc3\xa9.txt', b'unix utf-8\n')])


CASES = {
    'zip64_everywhere': zip64_everywhere,
    'zip64_everywhere_behind_other_bytes': lambda: zip64_everywhere(bytes(range(250)) * 2),
    'listed_300_times': listed_300_times,
    'local_name_differs': local_name_differs,
    'local_crc_differs': local_field_differs('crc', lambda e: e.crc ^ 1),
    'local_size_differs': local_field_differs('csize', lambda e: len(e.payload) - 1),
    'local_method_differs': local_field_differs('method', lambda e: 0),
    'local_flags_differ': local_field_differs('flags', lambda e: e.flags | 0x02),
    'descriptor_differs': descriptor_differs,
    'descriptor_without_signature': descriptor_variant(False, False),
    'descriptor_8_byte_sizes_without_zip64_block': descriptor_variant(True, True),
    'duplicate_names': duplicate_names,
    'overlap': overlap,
    'unlisted_first': unlisted(0),
    'unlisted_middle': unlisted(1),
    'zip64_entry_over_4gb': zip64_entry_over_4gb,
    'unicode_path': lambda: unicode_path(False),
    'unicode_path_stale': lambda: unicode_path(True),
    # Blocks with the right CRC whose name is unsafe or not UTF-8.
    'unicode_path_dot_dot': lambda: unicode_path(False, b'../../x'),
    'unicode_path_backslash_dot_dot': lambda: unicode_path(False, b's\\..\\..\\x'),
    'unicode_path_absolute': lambda: unicode_path(False, b'/tmp/x'),
    'unicode_path_drive': lambda: unicode_path(False, b'C:\\x'),
    'unicode_path_nul': lambda: unicode_path(False, b'a\0.txt'),
    'unicode_path_not_utf8': lambda: unicode_path(False, b'File 2 - \xc3.txt'),
    'unicode_path_empty': lambda: unicode_path(False, b''),
    'made_on_dos_and_unix': made_on_dos_and_unix,
}


def main():
    case, path = sys.argv[1], sys.argv[2]
    with open(path, 'wb') as out:
        out.write(CASES[case]())


if __name__ == '__main__':
    main()
