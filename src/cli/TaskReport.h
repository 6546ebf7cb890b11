// Lines the converting commands print about how a task ended.
#pragma once

#include <string>

#include "Encoder.h"

namespace clivora::cli {

// "warning: OUTPUT is shorter than the source (00:00:05 of 00:00:10)" on
// standard output when the task's source ended early; nothing otherwise.
void SayIfShorter(const std::string& output, const media::TaskEnd& end);

}  // namespace clivora::cli
