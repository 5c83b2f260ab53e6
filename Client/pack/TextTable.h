#pragma once

// Helpers for the game's text tables: lines read with CPackFile::ReadLine,
// "//" comment lines, fields separated by runs of tab, carriage return and
// line feed, decimal numbers.

// True for a comment line (its first two characters are "//").
bool TextTableIsComment(const char* pszLine);

// Splits pszLine in place into at most nMaxFields fields; a run of separators
// counts as one, so no field is empty. Returns the number of fields.
int TextTableSplit(char* pszLine, char* apszFields[], int nMaxFields);

// A decimal number field: leading blanks skipped, an optional sign, digits up
// to the first other character; 0 when there is none. Clamped to int.
int TextTableNumber(const char* pszField);
