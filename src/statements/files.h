// The file and directory statements: current directory and drive, creating
// and removing directories, deleting and renaming files, and writing a
// resource of the program image to a file.
#pragma once

namespace carrier {

class Runtime;

void execChangeDir(Runtime& rt);     // E path; raises "I/O error %d" when it fails
void execChangeDrive(Runtime& rt);   // E text: the directory of its first two characters
void execMakeDir(Runtime& rt);       // E path; failure ignored
void execRemoveDir(Runtime& rt);     // E path; failure ignored
void execDeleteFile(Runtime& rt);    // E path; failure ignored
void execRenameFile(Runtime& rt);    // E old name, E new name; failure ignored
void execSaveResource(Runtime& rt);  // E resource position, E file name

}  // namespace carrier
