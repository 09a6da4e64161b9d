// Files of training records (core/training_record.h): opened for appending only, written a whole game (or a
// whole batch) at a time, and filled from text lines `FEN | score | result` by `mivo datagen-convert`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "core/board.h"
#include "core/training_record.h"

// Opens `path` for appending, creating it when it does not exist. Returns an empty string and sets *fd, or
// says why the file cannot be written.
std::string open_append_file(const std::string& path, int* fd);

// Opens `path` for appending records, creating it when it does not exist; an existing file is never truncated.
// A file whose size is not a whole number of records is refused (it is not a record file, or a write was cut
// short). Returns an empty string and sets *fd and *records_before, or says why the file cannot be used.
std::string open_record_file(const std::string& path, int* fd, uint64_t* records_before);

// Writes `size` bytes with as few writes as the system allows (one, for a regular file); false on failure.
bool write_all(int fd, const void* data, std::size_t size);

// Writes `count` records with as few writes as the system allows (one, for a regular file); false on failure.
bool write_records(int fd, const training_record* records, std::size_t count);

// Reads one line `FEN | score | result` (score in centipawns from White's view, result 1.0, 0.5 or 0.0 from
// White's view) into `out`, setting up the position on `scratch` (which needs a move history) with the checked
// FEN reader. False, leaving `out` alone, when the line is not of that form or the position is refused.
bool read_training_line(const std::string& line, board_data* scratch, training_record* out);

struct convert_counts {
  uint64_t lines = 0;      // lines read, blank ones excepted
  uint64_t records = 0;    // records written
  uint64_t malformed = 0;  // lines that are no training line, or whose position was refused
};

// Converts every line of `in` and appends the records to `fd`; `name` names the input in the reports of bad
// lines on standard error. Returns an empty string, or why writing failed.
std::string convert_training_text(std::istream& in, const std::string& name, int fd, convert_counts* counts);

// The command `mivo datagen-convert <input or -> <output>`: returns the program's exit status.
int run_datagen_convert(int count, const char* const* words);
