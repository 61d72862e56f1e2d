#pragma once

// Reads a journal of changes of 1 GB, made quickly by repeating a block of
// real records, and prints the records read per second and the peak memory
// the reading took. Returns false when the journal could not be made or read.
bool report_journal_reading();

// A journal of changes as full as one file grows before it is rotated: the
// time to read it for the journal's window (its newest records, without and
// with a text to find) and to export it as CSV.
void report_a_full_journal();
