#pragma once

// Reads a journal of changes of 1 GB, made quickly by repeating a block of
// real records, and prints the records read per second and the peak memory
// the reading took. Returns false when the journal could not be made or read.
bool report_journal_reading();
