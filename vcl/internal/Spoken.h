#pragma once
// Inside the layer only: what a screen reader is told once a button's click has been handled.
//
// A screen reader does not read a label whose caption changes (Orca ignores name changes of
// labels), so a result shown only in labels would never be heard. After each click the layer
// says, in one notice, the button's confirmation word and the captions the click set, in reading
// order (top to bottom, left to right), blanks left out; nothing when that is empty. The notice
// is an object of role notification in the window, without size: the window shows nothing new.

#include <QString>

class QWidget;

namespace vcl::internal {

// Marks the start of a click's handling; captions set until the matching EndClick are gathered.
void BeginClick();
// A label's caption was set to text (also when it was already that), while a click may be handled.
void CaptionSet(const QWidget* label, const QString& text);
// Ends what BeginClick began. When the click was handled (the handler returned), window's notice
// says word and the captions gathered; after a failed one nothing is said (its error box is).
void EndClick(QWidget* window, const QString& word, bool handled);

}  // namespace vcl::internal
