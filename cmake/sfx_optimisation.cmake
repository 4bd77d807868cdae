# How the Linux stub's code is optimised: one table for all of it.
#
# The stub is shipped inside every self-extracting file, so its libraries are built for size
# (SFX_SIZE_LEVEL, below), except what a pass goes through for every byte or every file.
# Those are named below, a whole library by its folder ("inflate/") or one file by its path
# under src/; a file's row wins over its library's. The levels hold for the release builds
# (Release, MinSizeRel); the others keep their build type's. Each row was measured side by
# side with bench_inflate and bench_extract (and callgrind on whole passes): what is not
# here gains nothing measurable from a higher level.
#
# The level of everything the table does not name: the stub's libraries and its own files.
# -Oz would take 1.8 KB off the code (shorter encodings: a constant pushed and popped
# instead of moved, say), but a pass over a 100 MB entry took 2 to 3 percent longer with
# it (side by side, run in turns), though it ran no more instructions.
set(SFX_SIZE_LEVEL -Os)

set(SFX_OPTIMISATION
  # The decoder: every byte of every stream passes the byte source and the window.
  inflate/byte_source.cpp       -O3
  inflate/output_window.cpp     -O3
  # The symbol loop: -O3 makes it six times larger (26 KB against 4 KB) and no faster.
  inflate/decode_codes.cpp      -O2
  # The table builder: as fast as at -O3 in 40 percent of the bytes, where -Os costs small
  # streams 5 percent.
  inflate/decode_table.cpp      -O2
  # The code lengths of a dynamic block and the bytes of a stored block are loops over a
  # whole block.
  inflate/inflate_blocks.cpp    -O2
  inflate/stored_block.cpp      -O2
  # The CRC of every byte written.
  crypt/crc32.cpp               -O3
  # An AES entry's data goes through counter mode and the authentication code. The counter
  # mode with the AES instructions keeps -O3 (-O2 takes a third of its bytes and of its
  # speed: 8.8 against 3.0 GB/s, bench_crypt); SHA-1 is as fast at -O2 with the SHA
  # instructions and faster without them (560 against 470 MB/s). The portable AES cipher
  # stays small: it runs only where the processor has no AES instructions.
  crypt/aes_instructions.cpp    -O3
  crypt/sha1.cpp                -O2
  crypt/sha1_instructions.cpp   -O2
  # The output path that every piece of data goes through: the handle services, the
  # read-ahead, the file calls, FlushOutput and the copy of a stored entry. The names and
  # folders, met once a file, are written to be quick at the size level; so are the open of
  # a file and its date and time, in files of their own for that (fileio/file_open.cpp,
  # platform/posix/file_times.cpp).
  platform/posix/dos_handles.cpp  -O2
  platform/common/file_buffers.cpp -O2
  fileio/file_io.cpp            -O2
  extract/output_file.cpp       -O2
)

# sfx_stub_optimisation(LIBRARIES...): the stub's libraries at SFX_SIZE_LEVEL, then the
# table's rows.
# Called from src/, so that the paths are those of its files. Each function and object gets
# its own section as well, so that the linker drops what no stub calls; calls into the C
# library go through its table of addresses, without a stub of code each (-fno-plt: the
# stubs bind them at load, src/CMakeLists.txt).
function(sfx_stub_optimisation)
  set(release $<CONFIG:Release,MinSizeRel>)
  foreach(lib IN LISTS ARGN)
    target_compile_options(${lib} PRIVATE -ffunction-sections -fdata-sections -fno-plt
                           $<${release}:${SFX_SIZE_LEVEL}>)
  endforeach()
  list(LENGTH SFX_OPTIMISATION length)
  math(EXPR last "${length} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET SFX_OPTIMISATION ${i} what)
    list(GET SFX_OPTIMISATION ${j} level)
    if(what MATCHES "/$")
      string(REGEX REPLACE "/$" "" lib ${what})
      target_compile_options(${lib} PRIVATE $<${release}:${level}>)
    else()
      set_source_files_properties(${what} PROPERTIES COMPILE_OPTIONS $<${release}:${level}>)
    endif()
  endforeach()
endfunction()
