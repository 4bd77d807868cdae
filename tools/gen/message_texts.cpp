// The stub's message table: every text it shows, labels and keywords, in index order.
//
// The texts are kept byte for byte as the stub uses them, in the OEM form (on POSIX the
// load turns '\' into '/', so entry 12 becomes "/TEMP" after the Windows folder). Every
// blank counts: several texts carry two blanks after a full stop. Indices that no part of
// the stub reads are empty.
#include "message_texts.h"

const char* const messageTexts[MESSAGE_TEXT_COUNT] = {
    /* 0 */ "No password specified",
    /* 1 */ "Incorrect password specified",
    /* 2 */ "NOAUTO",
    /* 3 */ "Setup",
    /* 4 */ "AUTO",
    /* 5 */ "Abort unzip operation?",
    /* 6 */ "File %s is in use by the system.  Skipping ...",
    /* 7 */ "Unzip Aborted",
    /* 8 */ "Error %d running command %s",
    /* 9 */ "Error changing to \"Unzip To\" folder",
    /* 10 */ "File %s already exists.  Overwrite file?",
    /* 11 */ "No folder specified.",
    /* 12 */ "\\TEMP",
    /* 13 */
    "This file is intended for use under Windows 95 or a system with compatible long "
    "filename support.\nOn the version of Windows you are currently running, any long "
    "filenames will probably be truncated and improper operation may result.\n\n"
    "Continue anyway?",
    /* 14 */ "TEMP=",
    /* 15 */ "%d file(s) unzipped successfully",
    /* 16 */ "To unzip all files in %s to the specified folder press the Unzip button.",
    /* 17 */ "Ferrox",
    /* 18 */ "extensions",
    /* 19 */ "When Done Unzipping &Run: ",
    /* 20 */ "",
    /* 21 */
    "Ferrox could not be found on this system.\n\n"
    "Ferrox is an archive utility for Windows that zips and unzips files by itself, "
    "without any other program, and lets you add and extract files by dragging them "
    "with the mouse.\n\n"
    "Ask whoever gave you this file, or your software supplier, for a copy of Ferrox.",
    /* 22 */ "Can't create output file: %s",
    /* 23 */ "Unsupported compression method",
    /* 24 */
    "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: file "
    "transfer error.",
    /* 25 */ "Invalid ZIP header.  Possible cause: file transfer error.",
    /* 26 */ "Could not create \"%s\" - aborting unzip operation",
    /* 27 */ "Error in Directory Name specfied on the command line.",
    /* 28 */ "Unzipping %s",
    /* 29 */ "Error writing to %s.  Possible cause: disk full.",
    /* 30 */ "Error reading %s.  Possible cause: bad disk or file transfer error.",
    /* 31 */ "I/O error on file.  Possible cause: file transfer error.",
    /* 32 */
    "To unzip all files in %s press the \"Unzip\" button. Files will be unzipped to the "
    "folder specified in the \"Unzip To Folder\" field. This folder will be created if it "
    "does not exist.\n\nYou can also unzip this file with a standard zip utility like "
    "Ferrox or PKUNZIP.",
    /* 33 */
    "Zip file is damaged, truncated, or has been changed since it was created.   If you "
    "downloaded this file, try downloading again.",
    /* 34 */  // SFX_VERSION: the project's version, which the build passes in
    "This self-extracting Zip file was created by\n\n"
    "Ferrox Self-Extractor " SFX_VERSION "\n\n"
    "This software is protected by copyright law. It may be copied and passed on only "
    "as its licence allows; any other use may be unlawful.",
    /* 35 */
    "ZIP damaged: file %s: Bad authentication code.  Possible cause: wrong password or file "
    "transfer error.",
    /* 36 */ "",
};
