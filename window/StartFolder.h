#pragma once

#include <optional>
#include <string>
#include <vector>

/// What the window's command line asks of the program that needs no
/// window: the help or the version text, when "--help" or "--version"
/// stands in it before any "--"; nothing otherwise.
std::optional<std::string> AnswerWithoutWindow(const std::vector<std::string>& arguments);

/// `text`, laid out in lines for a terminal, as paragraphs for a box that
/// wraps its own lines: a line break within prose becomes a blank; blank
/// lines, and lines that begin with a blank (a list of options), stay.
std::string AsParagraphs(const std::string& text);

/// Takes the window's command line (the arguments after the program's name,
/// UTF-8) and makes the folder it names the working folder, before the form
/// is shown. No argument leaves the working folder as it is. One argument
/// may be a folder, or a file named Anim.idx in any letter case (what a file
/// manager hands over with "Open with" or a drop): its folder is taken, and
/// the copies work on that file by its own name, which errors name as it
/// was handed. A file of another name that reads as a plan is taken the same
/// way, and its path in the folder entered is returned, for the window to
/// offer it. A "--" before the path is left out, so that a folder whose name
/// begins with "-" can be handed too.
/// @throws EArgumentError for more than one argument, a path that does not
///         exist, or a file of another name that does not read as a plan
/// @throws EFolderError when the folder cannot be entered
std::optional<std::string> EnterStartFolder(const std::vector<std::string>& arguments);
