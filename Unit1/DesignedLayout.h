#pragma once
// The designed layout of Form1 (Form1.layout.tsv), the one copy the tests and the benchmarks
// take it from. Standard library only.

#include <istream>
#include <string>
#include <vector>

// One row of the layout: the window, or a control.
struct LayoutRow {
  std::string name, kind;            // "Form1", "Edit1"; window, label, edit, button or grid
  int left, top, width, height;      // the window's on the screen, frame and all; a control's in the client area
  int font_pixels;                   // its font's size
  int tab_order;                     // its place in the Tab chain; -1: none
  std::string text;                  // its caption, or its text as the window opens
  std::string role, accessible_name;  // as AT-SPI reads them
  std::string label;                 // the name of the label that names it, if any
};

// The rows of the layout read from in, in order; lines that are blank or begin with '#' are left
// out. A row must have exactly 12 fields separated by tabs, and whole numbers in decimal (an
// optional '-' and digits, in int's range) in its six numeric fields; any other row throws
// std::runtime_error naming source and the line's number.
std::vector<LayoutRow> ReadLayout(std::istream& in, const std::string& source);

// ReadLayout of the file at path; also throws std::runtime_error when it cannot be read.
std::vector<LayoutRow> ReadLayoutFile(const std::string& path);
