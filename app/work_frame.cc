#include "app/work_frame.h"

#include <wx/panel.h>

#include "app/startup.h"
#include "face/paintingface_frame.h"
#include "painting/painting_frame.h"
#include "ui/handler_guard.h"

namespace app {

WorkFrame::WorkFrame(const Shell& shell)
    : wxFrame(nullptr, wxID_ANY, ui::U8("操作面板"), wxDefaultPosition, wxSize(1359, 690),
              wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)),
      shell_(shell) {
  Centre();
  auto* FramePanel = new wxPanel(this);
  PanelBook = new wxNotebook(FramePanel, wxID_ANY, wxPoint(17, 10), wxSize(1311, 625));
  PanelBook->SetBackgroundColour(wxColour("#F0F0F0"));
  PaintingPanel = new painting::PaintingFrame(PanelBook, shell_.env);
  PaintingfacePanel = new face::PaintingfaceFrame(PanelBook, shell_.env);
  PanelBook->AddPage(PaintingPanel, ui::U8("立绘合并"));
  PanelBook->AddPage(PaintingfacePanel, ui::U8("差分接头"));
  Bind(wxEVT_CLOSE_WINDOW,
       [this](wxCloseEvent& e) { ui::RunHandler("OnClose", [&] { OnClose(e); }); });
}

int WorkFrame::OnClose(wxCloseEvent&) {
  // The toolkit deletes the window once this handler has returned; the steps
  // below run first.
  Destroy();
  RunCloseSteps(shell_.workDir, shell_.configFile, shell_.env.PaintingConfigs,
                shell_.env.PaintingfaceConfigs);
  return 0;
}

}  // namespace app
