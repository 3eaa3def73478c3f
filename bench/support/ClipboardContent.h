#pragma once

#include "core/memory/MemoryArchive.h"
#include "core/memory/MemoryRecord.h"
#include "core/platform/Date.h"

#include <string>
#include <vector>

namespace kestrune::bench {

// Clipboard content as unkind as a person's, for every benchmark that holds clips.

// Photograph `index` (0 to 99) as PNG: distinct for every index, with gradients, shapes and
// sensor-like noise, 100 kB to 1 MB; made once per process.
const SharedBytes& photographPng(int index);

// Prose of about `bytes` bytes: sentences of words and spaces, punctuation, paragraphs, a few
// accented and non-Latin letters; distinct for every `seed`.
std::string proseText(int seed, std::size_t bytes);

// The same prose as RTF, as a word processor puts it on the clipboard.
Bytes richTextOf(const std::string& prose);

// `count` clips copied a minute apart before `now`, named `idPrefix` and their index: every
// other one a photograph (the hundred in turn); of the rest, texts of prose from a few words
// to 60 kB, every third rich text.
std::vector<MemoryRecord> clipboardHistory(Date now, int count, const std::string& idPrefix);

// A memory history at full size as of `now`: 10,000 files opened a minute apart and the 200 clips
// of clipboardHistory, observed at `now`, retention applied (seven days of clips).
MemoryArchive fullMemoryArchive(Date now);

// The memory lists at full size as of `now`: 10,000 file records of four kinds, one every four
// minutes, in 97 project folders, then 200 clips of 64 KB of text, one a minute; each newest first.
std::vector<MemoryRecord> memoryListRecords(Date now);

} // namespace kestrune::bench
