#pragma once
// Random sessions through the real buttons: adds, removes, searches and clears, with input of the
// kinds a user types or pastes. After every command the queue, the grid and its row count, the
// status line, the result labels, the headings, the texts of the fields and the errors shown are
// checked against a plain model. What each text must become is decided from how it was made,
// never by the program's own conversions.

#include <string>

#include "Unit1_test_support.h"

// What a session types into the fields.
enum class InputMix {
  // What keys type: letters of both alphabets, digits, signs, blanks, ten-letter words, characters
  // a field refuses (emoji, umlauts, CJK, ...), texts up to 200 characters.
  kTyped,
  // All of that, and what only a paste brings: control characters, NUL bytes, texts of hundreds
  // and thousands of characters, and two pasted megabytes a session.
  kEveryKind,
};
inline void PrintTo(InputMix mix, std::ostream* os) { *os << (mix == InputMix::kTyped ? "typed" : "every kind"); }

struct SessionPlan {
  unsigned seed;
  int commands;
  InputMix mix;
};

// Counts of one session, for a report.
struct SessionFigures {
  int kept = 0;       // records added
  int refused = 0;    // commands refused with a message
  int found = 0;      // searches that found a record
  int longest_queue = 0;
  int most_rows = 2;
};

class RandomSessionTest : public FormTest {
 protected:
  // Runs the plan on the fresh Form1, stopping at the first command that leaves the window unlike
  // the model (the failure names the seed, the command and what the fields held).
  SessionFigures RunSession(const SessionPlan& plan);

 private:
  class Driver;
};
