// Translator mode: message texts read from spreadsheets instead of the
// bundle's resources, so that translations can be tried without a build.
//
// The folder holds one subfolder per language, named by its code; each holds
// files with the extension "xml" (any case) in the XML Spreadsheet 2003 form:
// Workbook, its first Worksheet, that one's first Table, Rows of Cells with a
// Data element each. A row's first cell is the key; the text is the last
// later cell whose text, after leading spaces, is not "TRANSLATE" (the marker
// of a text still to be done), so the rightmost translated column wins.
#pragma once

#include "core/messages/MessageTable.h"

// Loads every language subfolder of folder into the table; 1 when every
// language had at least one sound file. A folder that cannot be listed gives
// 1 with nothing loaded. Reports the table memory afterwards and makes the
// first language current.
int ReadAllXMLSpreadsheetsFromDir(const char* folder, SMessageTable* table, int escapes);

// Loads one spreadsheet file into the table's current language; 1 when no
// row was a fault.
int ReadXMLSpreadsheetMessagesFromDoc(const char* path, SMessageTable* table, int escapes);
