#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/src/bindings.h"
#include "support/src/result.h"

namespace pagemill::common {

// The name a document gets back on undo, taken from what a renaming save recorded
// (the rename note or the document's FileName record): the recorded bytes read as
// UTF-8, kept only when they name one entry of a folder (a backslash is a letter of the
// name, as in the "back\slash.pdf" a document may have had). A path, ".", "..", a name
// with a NUL byte or an empty name yields none, so a crafted file cannot send its
// document into another folder: such a document is restored under its current name.
std::optional<std::string> plain_restore_name(std::string_view recorded);

// What a path that a document is to take holds: nothing, or the document's own file
// (under this or another name).
enum class TargetOccupant { Nothing, TheDocument };

// The one rule of every save and undo that gives a document (a PDF or an image) a new
// name: a path that exists and is another file is the error "<path>: File exists",
// so no renaming ever replaces someone else's file, which a later undo would then
// delete for good. A free path is an error too when a rename cannot reach it (its
// folder missing or closed to us, or on another file system than the document), so
// that a save finds out before it writes anything.
support::IoResult<TargetOccupant> target_occupant(const std::filesystem::path& document,
                                                  const std::filesystem::path& target);

// Where undo renames the document `document` to, given the recorded name: the
// document's own folder joined with the plain name. None, with a warning in the log,
// when the name is not plain or lacks the document's own extension (another program's
// data, never a name our save recorded); none also when that path is the document
// itself. A path that exists and is another file is
// an error ("File exists"), as target_occupant says.
support::IoResult<std::optional<std::filesystem::path>> restore_path_for(const std::filesystem::path& document,
                                                                         std::string_view recorded);

// Gives a stamped document that took back its old name `restored` and then could not be
// undone the name `stamped` it was asked under again, so that the undo's error tells
// what is on the disk; one that keeps the old name is logged.
void give_back_stamped_name(const std::filesystem::path& restored, const std::filesystem::path& stamped);

// The answer of an undo that gave the document the name `restored`.
numbrell::UndoResponse renamed_to(const std::filesystem::path& restored);

}  // namespace pagemill::common
