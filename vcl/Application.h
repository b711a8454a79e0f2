#pragma once
// The application object: start-up, the forms it owns, the message loop and the errors it shows.

#include <functional>
#include <new>

#include "Forms.h"
#include "Layout.h"

using TExceptionEvent = std::function<void(TObject* Sender, Exception* E)>;

// The program's application object: owns the forms and runs the message loop.
class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Starts the toolkit, unless a QApplication exists already; call once, before any form exists.
  // Throws Exception when no display is set; when the display set does not answer, prints which
  // one it tried and ends the program with code 0. The toolkit it starts ends as the thread that
  // called it ends (for the main thread: when main returns or exit is called), whether or not Run
  // was reached. Forms left then are destroyed as the toolkit ends, whoever started it. The
  // toolkit's own texts (context menus, the error box's button) come in the user's language where
  // Qt has a translation for it.
  void Initialize();

  // Creates a form of class Form, owned by the application, from Form::Layout, and runs its
  // OnCreate. Reference points at the form before its construction starts, so code run while it
  // is built can reach it. The first form created is the main form. When the constructor, the
  // layout or OnCreate throws, the form is destroyed, Reference becomes null, it is not the main
  // form, and the exception goes on.
  template <class Form>
  void CreateForm(Form*& Reference);

  // Shows the main form and runs the message loop until the main form closes.
  void Run();

  // Shows E's message in a modal error box titled with Title, and returns.
  void ShowException(Exception* E);

  // Reports the exception being handled (call it inside a catch): through OnException when it is
  // set, otherwise through ShowException. An Exception is shown as it is; other exceptions are
  // shown with their own text, an unknown one with an empty message. Never throws.
  void HandleException(TObject* Sender) noexcept;

  // Called instead of ShowException for every exception HandleException reports.
  TExceptionEvent OnException;

  // The program's name, for the title of message boxes.
  AnsiString Title = "Очередь дисков";

  TForm* MainForm() const { return main_form_; }

 private:
  friend class TForm;
  void FormCreated(TForm* form);
  void FormDestroyed(TForm* form);

  TForm* main_form_ = nullptr;
  bool terminated_ = false;
};

extern TApplication* Application;

template <class Form>
void TApplication::CreateForm(Form*& Reference) {
  void* storage = ::operator new(sizeof(Form));
  Reference = static_cast<Form*>(storage);
  Form* form;
  try {
    form = ::new (storage) Form(this);
  } catch (...) {
    Reference = nullptr;
    ::operator delete(storage);
    throw;
  }
  try {
    LoadLayout(*form, Form::Layout);
    FormCreated(form);
    if (form->OnCreate) form->OnCreate(form);
  } catch (...) {
    Reference = nullptr;
    delete form;  // no longer the main form either
    throw;
  }
}
