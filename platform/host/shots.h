// Pictures of the screen: 8-bit indexed PNG files whose palette is the DAC at that moment,
// each 6-bit component v written as (v << 2) | (v >> 4).
#pragma once

#include <cstdint>
#include <string>

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, uint32_t width,
                     uint32_t height, const uint8_t* dac);

// Where `shot NAME` writes NAME.png (default: the current directory).
void ShotSetDirectory(const std::string& dir);
// Writes the screen as it is now; false (with a message on stderr) when it cannot.
bool ShotTake(const std::string& name);
