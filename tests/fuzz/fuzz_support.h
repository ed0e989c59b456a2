// Shared pieces of the fuzz targets: a Qt application object for the code
// that needs one, silence for Qt's own warnings (a damaged file makes many,
// and they are not findings), and the bytes of one input written to a file
// for the readers that take a path.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace qb::fuzz {

// Once per process: a core application (no GUI),
// message output dropped, the data and config folders under a scratch
// folder of this process (never the user's).
void Start(int* argc, char*** argv);

// The input as a file of this process's scratch folder, rewritten at every
// call; the same path each time.
QString InputFile(const uint8_t* data, size_t size, const char* suffix);

// The scratch folder of this process, ending with "/".
QString ScratchFolder();

}  // namespace qb::fuzz
