// A tab's read-only log control as a log sink that shows each text as soon as it is
// appended, while the handler that writes it still runs.
#pragma once

#include <wx/textctrl.h>

#include <string>

#include "bundle/unpacker.h"

class LiveTextLog final : public bundle::LogSink {
 public:
  LiveTextLog() = default;
  explicit LiveTextLog(wxTextCtrl* control) : control_(control) {}

  // Appends the UTF-8 text unchanged and repaints the control.
  void AppendText(const std::string& text) override {
    control_->AppendText(wxString::FromUTF8(text.data(), text.size()));
    control_->Update();
  }
  void Clear() override {
    control_->Clear();
    control_->Update();
  }

 private:
  wxTextCtrl* control_ = nullptr;
};
