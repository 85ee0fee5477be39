#pragma once

// How a pagemill server is started: which program, in which environment, with its
// output where.

#include <filesystem>
#include <string>

#include "platform/src/process.h"

namespace deskmill {

// PAGEMILL_EXE unchanged when it is defined (whether that file exists is found out by
// starting it); else "pagemill" beside this program. Throws WhatException "Could not
// find pagemill." when neither applies.
std::filesystem::path FindServerProgram();

// The folder a server finds ImageMagick in: this program's own folder when an
// executable "magick" lies there, else this program's MAGICK_HOME when it is defined
// (even empty), else /usr/bin when ImageMagick is installed there. Throws WhatException
// "MAGICK_HOME and magick not found." otherwise.
std::string FindMagickHome();

// This program's environment with MAGICK_HOME set to `magick_home` (unchanged when that
// is empty) and PAGEMILL_LOG=info unless the user chose a level: at the default trace
// level a server logs every message and runs several times slower.
platform::Environment ServerEnvironment(const std::string& magick_home);

// The file the servers' output is appended to, under the data folder. It is kept
// bounded: a server that starts when it has grown past 4 MiB moves it to
// "pagemill.log.1" (replacing the one there) and begins a new one.
std::filesystem::path ServerLogFile();

// A descriptor for a server's standard output and error: the log file, or /dev/null
// when it cannot be opened; never this program's terminal. -1 only when not even
// /dev/null opens. The caller closes it.
int OpenServerOutput();

}  // namespace deskmill
