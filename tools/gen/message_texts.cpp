// The stub's message table: every text it shows, labels and keywords, in index order.
//
// The texts are kept byte for byte as the stub uses them, in the OEM form (on POSIX the
// load turns '\' into '/', so entry 12 becomes "/TEMP" after the Windows folder). Every
// blank counts: several texts carry two blanks after a full stop. Indices that no part of
// the stub reads are empty. Each text carries the name by which the stub's code asks for it;
// the generator writes the names into a header of their own.
#include "message_texts.h"

const MessageEntry messageTexts[MESSAGE_TEXT_COUNT] = {
    {"MSG_NO_PASSWORD", "No password specified"},  // 0
    {"MSG_WRONG_PASSWORD", "Incorrect password specified"},  // 1
    {"MSG_KEYWORD_NOAUTO", "NOAUTO"},  // 2
    {"MSG_SETUP", "Setup"},  // 3
    {"MSG_KEYWORD_AUTO", "AUTO"},  // 4
    {"MSG_ASK_ABORT", "Abort unzip operation?"},  // 5
    {"MSG_FILE_IN_USE", "File %s is in use by the system.  Skipping ..."},  // 6
    {"MSG_UNZIP_ABORTED", "Unzip Aborted"},  // 7
    {"MSG_COMMAND_FAILED", "Error %d running command %s"},  // 8
    {"MSG_CANNOT_CHANGE_FOLDER", "Error changing to \"Unzip To\" folder"},  // 9
    {"MSG_ASK_OVERWRITE", "File %s already exists.  Overwrite file?"},  // 10
    {"MSG_NO_FOLDER", "No folder specified."},  // 11
    {"MSG_TEMP_SUBFOLDER", "\\TEMP"},  // 12
    {"MSG_NO_LONG_NAMES",  // 13
     "This file is intended for use under Windows 95 or a system with compatible long "
     "filename support.\nOn the version of Windows you are currently running, any long "
     "filenames will probably be truncated and improper operation may result.\n\n"
     "Continue anyway?"},
    {"MSG_TEMP_VARIABLE", "TEMP="},  // 14
    {"MSG_FILES_UNZIPPED", "%d file(s) unzipped successfully"},  // 15
    {"MSG_DIALOG_INTRO",  // 16
     "To unzip all files in %s to the specified folder press the Unzip button."},
    {"MSG_ARCHIVER_NAME", "Ferrox"},  // 17
    {"MSG_ASSOCIATION_SECTION", "extensions"},  // 18
    {"MSG_RUN_LABEL", "When Done Unzipping &Run: "},  // 19
    {"MSG_UNSAFE_NAME", "File \"%s\" has an unsafe name.  Skipping ..."},  // 20
    {"MSG_ARCHIVER_MISSING",  // 21
     "Ferrox could not be found on this system.\n\n"
     "Ferrox is an archive utility for Windows that zips and unzips files by itself, "
     "without any other program, and lets you add and extract files by dragging them "
     "with the mouse.\n\n"
     "Ask whoever gave you this file, or your software supplier, for a copy of Ferrox."},
    {"MSG_CANNOT_CREATE_FILE", "Can't create output file: %s"},  // 22
    {"MSG_UNSUPPORTED_METHOD", "Unsupported compression method"},  // 23
    {"MSG_BAD_CRC",  // 24
     "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: file "
     "transfer error."},
    {"MSG_INVALID_HEADER", "Invalid ZIP header.  Possible cause: file transfer error."},  // 25
    {"MSG_CANNOT_CREATE_FOLDER", "Could not create \"%s\" - aborting unzip operation"},  // 26
    {"MSG_BAD_COMMAND_LINE_FOLDER", "Error in Directory Name specfied on the command line."},  // 27
    {"MSG_UNZIPPING", "Unzipping %s"},  // 28
    {"MSG_WRITE_ERROR", "Error writing to %s.  Possible cause: disk full."},  // 29
    {"MSG_READ_ERROR",  // 30
     "Error reading %s.  Possible cause: bad disk or file transfer error."},
    {"MSG_IO_ERROR", "I/O error on file.  Possible cause: file transfer error."},  // 31
    {"MSG_HELP",  // 32
     "To unzip all files in %s press the \"Unzip\" button. Files will be unzipped to the "
     "folder specified in the \"Unzip To Folder\" field. This folder will be created if it "
     "does not exist.\n\nYou can also unzip this file with a standard zip utility like "
     "Ferrox or PKUNZIP."},
    {"MSG_ARCHIVE_DAMAGED",  // 33
     "Zip file is damaged, truncated, or has been changed since it was created.   If you "
     "downloaded this file, try downloading again."},
    {"MSG_ABOUT",  // 34; SFX_VERSION is the project's version, which the build passes in
     "This self-extracting Zip file was created by\n\n"
     "Ferrox Self-Extractor " SFX_VERSION "\n\n"
     "This software is protected by copyright law. It may be copied and passed on only "
     "as its licence allows; any other use may be unlawful."},
    {"MSG_NO_TEMP_FOLDER",  // 35
     "No folder specified, and no TEMP folder could be made for this run.  Name the folder to "
     "unzip to."},
    {"MSG_FOLDER_OF_ANOTHER_USER",  // 36
     "Folder \"%s\" or a folder above it belongs to another user - aborting unzip operation"},
    // Texts of our own beyond the original table.
    {"MSG_BAD_AUTHENTICATION",  // 37
     "ZIP damaged: file %s: Bad authentication code.  Possible cause: wrong password or file "
     "transfer error."},
    {"MSG_PATH_TOO_LONG",  // 38
     "Path too long: %s.  A path may have at most 260 characters: choose a shorter folder "
     "to unzip to."},
};
