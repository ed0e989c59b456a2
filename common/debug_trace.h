#pragma once
// A trace writer for debugging: one line per call in DataFolder() + "log.txt".
// The first trace of a program run empties the file; later traces of the
// same run append.  Nothing in the program calls it; a developer drops a
// call where a value needs watching.  Errors are ignored.

#include "platform/value.h"

namespace qb::common {

// Writes the given values on one line, separated by tabs; values left Empty
// are left out.
void TraceToFile(const Value& first, const Value& second = {}, const Value& third = {},
                 const Value& fourth = {}, const Value& fifth = {});

// The path TraceToFile writes.
QString TraceFilePath();

// Forgets that this run has traced, so the next trace starts the file
// again as the first trace of a new run does (tests).
void ResetTraceRun();

}  // namespace qb::common
