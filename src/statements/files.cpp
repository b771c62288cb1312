#include "statements/files.h"

#include <cstring>
#include <string>

#include "core/numeric.h"
#include "expr/evaluator.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/errors.h"

namespace carrier {
namespace {

// The string output of the statement's next operand.
std::string textOperand(Runtime& rt) {
  evaluateScratch(rt);
  return rt.scratch.text;
}

// Changes the current directory or raises the I/O error with the Windows
// number of the failure.
void changeDirectoryTo(const std::string& path) {
  int code = changeDirectory(hostPath(path));
  if (code != 0) errors::ioError(code);
}

}  // namespace

void execChangeDir(Runtime& rt) {
  changeDirectoryTo(textOperand(rt));
}

void execChangeDrive(Runtime& rt) {
  changeDirectoryTo(textOperand(rt).substr(0, 2));
}

void execMakeDir(Runtime& rt) {
  makeDirectory(hostPath(textOperand(rt)));
}

void execRemoveDir(Runtime& rt) {
  removeDirectory(hostPath(textOperand(rt)));
}

void execDeleteFile(Runtime& rt) {
  // Deletes files only: a directory stays, as it does for DeleteFile.
  deleteFile(hostPath(textOperand(rt)));
}

void execRenameFile(Runtime& rt) {
  std::string oldName = textOperand(rt);
  evaluateScratch(rt);
  moveFile(hostPath(oldName), hostPath(rt.scratch.text));
}

void execSaveResource(Runtime& rt) {
  evaluateScratch(rt);
  int32_t position = truncToInt(rt.scratch.number);
  std::string name = textOperand(rt);

  // The blob is read where the position points, without moving the cursor:
  // a 4-byte length, then that many bytes, all inside the payload.
  const CodeStream& code = rt.code;
  int64_t size = code.size();
  if (position < 0 || position + int64_t{4} > size) errors::readError();
  int32_t length = 0;
  std::memcpy(&length, code.data() + position, 4);
  int64_t body = position + int64_t{4};
  if (length < 0 || body + length > size) errors::readError();

  // Written beside the target and renamed over it: a failed save leaves the
  // old file as it was.
  switch (replaceFile(hostPath(name), code.data() + body, static_cast<size_t>(length))) {
    case ReplaceResult::Replaced: return;
    case ReplaceResult::CannotCreate: raiseError(ErrorText::CannotCreateFile, name);
    case ReplaceResult::WriteFailed: raiseError(ErrorText::WriteError);
  }
}

}  // namespace carrier
