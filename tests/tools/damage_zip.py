#!/usr/bin/env python3
"""Damages an archive that a real zip tool made, in one place, for mksfx's decoding checks.

Usage:
  damage_zip.py ZIP flip NAME         flips the bits of the byte in the middle of NAME's data
  damage_zip.py ZIP size NAME N       sets NAME's uncompressed size to N in both its headers
  damage_zip.py ZIP comment KIND      gives the archive a comment holding an end record:
                                      'fits' ends at the file's end, 'overlong' claims a
                                      comment longer than what follows it

The archive is changed in place; the line printed says what was changed.
"""
import struct
import sys
import zipfile


def data_span(archive, info):
    # The data start behind the local header, whose name and extra lengths may differ
    # from the central record's.
    at = info.header_offset
    name_length, extra_length = struct.unpack_from('<HH', archive, at + 26)
    start = at + 30 + name_length + extra_length
    return start, info.compress_size


def main():
    path, how = sys.argv[1], sys.argv[2]
    archive = bytearray(open(path, 'rb').read())
    if how == 'flip':
        info = zipfile.ZipFile(path).getinfo(sys.argv[3])
        start, length = data_span(archive, info)
        archive[start + length // 2] ^= 0xFF
        print('flipped byte', start + length // 2)
    elif how == 'size':
        info = zipfile.ZipFile(path).getinfo(sys.argv[3])
        size = int(sys.argv[4])
        struct.pack_into('<I', archive, info.header_offset + 22, size)
        central = archive.rfind(struct.pack('<I', 0x02014B50))
        while central >= 0:
            name_length = struct.unpack_from('<H', archive, central + 28)[0]
            if archive[central + 46:central + 46 + name_length] == info.filename.encode():
                struct.pack_into('<I', archive, central + 24, size)
                break
            central = archive.rfind(struct.pack('<I', 0x02014B50), 0, central)
        print('size of', info.filename, 'set to', size)
    elif how == 'comment':
        end = archive.rfind(b'PK\x05\x06')
        other = b'PK\x05\x06' + bytes(16) + struct.pack('<H', 0 if sys.argv[3] == 'fits' else 999)
        archive = archive[:end + 20] + struct.pack('<H', len(other)) + other
        print('comment with an end record,', sys.argv[3])
    open(path, 'wb').write(archive)


if __name__ == '__main__':
    main()
