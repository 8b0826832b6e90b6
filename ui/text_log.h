// A tab's read-only log control as the unpacker's log sink. Each text is shown as
// soon as it is appended, while the handler that writes it still runs, and the
// control scrolls to it.
#pragma once

#include <wx/textctrl.h>

#include <string>

#include "base/log_sink.h"

namespace ui {

class TextCtrlLog : public base::LogSink {
 public:
  TextCtrlLog() = default;
  explicit TextCtrlLog(wxTextCtrl* control) : control_(control) {}

  // Appends the UTF-8 text unchanged.
  void AppendText(const std::string& text) override {
    control_->AppendText(wxString::FromUTF8(text.data(), text.size()));
    control_->ShowPosition(control_->GetLastPosition());
    control_->Update();
  }
  void Clear() override {
    control_->Clear();
    control_->Update();
  }

 protected:
  bool AtLineStart() const override {
    const wxString text = control_->GetValue();  // line breaks as "\n" on every platform
    return text.empty() || text.Last() == '\n';
  }

 private:
  wxTextCtrl* control_ = nullptr;
};

}  // namespace ui
