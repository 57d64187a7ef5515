#pragma once

#include <string>
#include <vector>

/// Takes the window's command line (the arguments after the program's name,
/// UTF-8) and makes the folder it names the working folder, before the form
/// is shown. No argument leaves the working folder as it is. One argument
/// may be a folder, or a file named Anim.idx in any letter case (what a file
/// manager hands over with "Open with" or a drop), whose folder is taken.
/// @throws EArgumentError for more than one argument, a path that does not
///         exist, or a file of another name
/// @throws EFolderError when the folder cannot be entered
void EnterStartFolder(const std::vector<std::string>& arguments);
