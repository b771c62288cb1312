// Forms: top-level windows of the program, each with its handler slots
// (the FormEventRecord), its Win32 style bits, the geometry of the metrics
// model and a backing raster of its client area.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/code_stream.h"
#include "core/member_table.h"
#include "objects/object_instance.h"
#include "platform/raster/raster.h"

namespace carrier {

class Runtime;
class WindowSystem;

// The handler positions of a form's bindable events.
struct FormEventRecord {
  CodePosition click = 0;
  CodePosition resize = 0;
  CodePosition close = 0;
  CodePosition mouseDown = 0;
  CodePosition windowProcedure = 0;
  CodePosition keyPress = 0;
  CodePosition show = 0;
  CodePosition keyDown = 0;
  CodePosition keyUp = 0;
  CodePosition paint = 0;
  CodePosition mouseUp = 0;
  CodePosition mouseMove = 0;
};

// An icon as forms and the engine-wide current icon share it.
struct IconImage {
  int32_t handle = 0;  // from the handle table; 0 for an empty icon
  std::string bytes;   // the icon file's bytes
};

// Form property values that programs see as numbers.
inline constexpr int32_t kClBtnFace = -2147483633;  // system colour 15
inline constexpr uint8_t kBiSystemMenu = 1, kBiMinimize = 2, kBiMaximize = 4;

class FormObject final : public ObjectInstance {
 public:
  FormObject(Runtime& rt, int32_t index);
  ~FormObject() override;

  Runtime& rt;
  FormEventRecord handlers;
  int32_t window = 0;  // the window handle
  int32_t index = 0;   // the object index it was created at

  std::string caption;
  std::string hint;
  int32_t left = 0;
  int32_t top = 0;
  int32_t clientWidth = 304;
  int32_t clientHeight = 201;
  int32_t color = kClBtnFace;
  uint8_t borderStyle = 2;  // bsSizeable
  uint8_t borderIcons = kBiSystemMenu | kBiMinimize | kBiMaximize;
  uint8_t formStyle = 0;
  uint8_t windowState = 0;
  uint8_t tileMode = 0;
  bool visible = false;
  bool enabled = true;
  bool showHint = false;
  bool autoScroll = true;
  bool keyPreview = false;
  bool centre = false;  // Position poScreenCenter: placed at the next show
  int16_t cursor = 0;
  int32_t copyMode = 0x00CC0020;  // SRCCOPY
  int32_t popupMenu = -1;         // the pop-up menu's object index, -1 for none
  uint32_t style = 0;
  uint32_t exStyle = 0;
  bool hasMenuBar = false;
  int32_t mdiFrame = -1;  // an attached MDI child: the frame form's index

  // The modal show in progress: its result (0 while it runs).
  bool modal = false;
  int32_t modalResult = 0;

  // The resize handler was bound (even with 0): resizes run the routine.
  bool resizeBound = false;
  // The window procedure is hooked: messages go through the handler first.
  bool hooked = false;
  // A left button went down on the form: the next left up is a click.
  bool clickArmed = false;

  std::shared_ptr<IconImage> icon;
  Raster raster;

  // --- The metrics model.
  // Frame width at each side, and the height above the client area.
  int32_t frameX() const;
  int32_t frameTop() const;
  int32_t width() const { return clientWidth + 2 * frameX(); }
  int32_t height() const { return clientHeight + frameTop() + frameX(); }
  // The style bits from BorderStyle and BorderIcons.
  void deriveStyle();
  // Sends position, size, style and caption to the window system.
  void applyBounds();
  void applyStyle();
  // Grows the raster to the client size (new pixels take Color).
  void growRaster();
  // The raster's changed area goes to the screen at the next pump.
  void composite();
  WindowSystem& windows();
};

// The member table of forms, and the factory of the kind table.
extern const MemberTable formMembers;
std::unique_ptr<ObjectInstance> createForm(Runtime& rt, int32_t index);

// The form at an object index (the list index error outside the table).
FormObject& formAt(Runtime& rt, int32_t index);
// The form of a window handle, or null.
FormObject* formOfWindow(Runtime& rt, int32_t window);

// Shows the form modally and gives its modal result; the code-stream
// position is the same afterwards.
int32_t showModal(Runtime& rt, FormObject& form);

// The resolved COLORREF of a colour value.
uint32_t colourRef(int32_t colour);

}  // namespace carrier
