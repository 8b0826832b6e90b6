// A tab's read-only log control as the unpacker's log sink.
#pragma once

#include <wx/textctrl.h>

#include <string>

#include "bundle/unpacker.h"

class TextCtrlLog : public bundle::LogSink {
 public:
  TextCtrlLog() = default;
  explicit TextCtrlLog(wxTextCtrl* control) : control_(control) {}

  // Appends the UTF-8 text unchanged.
  void AppendText(const std::string& text) override {
    control_->AppendText(wxString::FromUTF8(text.data(), text.size()));
  }
  void Clear() override { control_->Clear(); }

 private:
  wxTextCtrl* control_ = nullptr;
};
