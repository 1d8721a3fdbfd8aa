// The oscilloscope display's render thread: at most every 40 ms it executes the commands
// queued since its last turn into the persistent picture and copies what changed to the
// window, so the steps queued meanwhile are drawn and shown in one turn. Only the columns
// drawn since the last copy go to the window where the window system can take a part of
// the frame (read from the picture and put into the window, or through the back buffer);
// the whole picture goes on request (an expose, a read-back) and elsewhere. With nothing
// queued and nothing to copy it sleeps until a command is queued or a copy is asked for.

#include "Oscilloscope/display/COscilloscopeDisp.h"

#include "platform/gl/RenderThreadWindow.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

namespace scope {

namespace {
using Clock = std::chrono::steady_clock;
// Each copy to the window costs more than the drawing of a step (the renderer finishes
// everything queued for the picture, then for the window): 25 copies a second show a
// sweep smoothly at any step rate.
constexpr auto kPresentInterval = std::chrono::milliseconds(40);
}  // namespace

struct COscilloscopeDisp::RenderState {
  std::unique_ptr<QOpenGLFramebufferObject> picture;  // what the commands have drawn
  // The empty graticule, drawn once per size: a strip is repainted by copying its columns
  // from here, which costs far less than drawing the graticule's lines again.
  std::unique_ptr<QOpenGLFramebufferObject> graticule;
  float graticuleColor[3] = {0.3f, 0.3f, 0.3f};
  float triggerColor[3] = {0.0f, 1.0f, 0.0f};
  int triggerY = 0;
  int width = 0, height = 0;
  int majorX = 0, majorY = 0, minorX = 0, minorY = 0;
  float background[3] = {0.0f, 0.0f, 0.0f};
  // The columns [changedLeft, changedRight) drawn since the picture last went to the window.
  int changedLeft = INT_MAX, changedRight = INT_MIN;
  std::vector<uint32_t> shown;  // the changed columns on their way to the window
};

// Beside the render thread's state, which only this file knows.
COscilloscopeDisp::COscilloscopeDisp() = default;

COscilloscopeDisp::~COscilloscopeDisp() {
  // The render thread reads the queues and the model: it ends before either goes.
  StopRenderThread();
  Queues().SetOnQueued(nullptr);  // the wake it calls goes with this object's members
  Queues().DiscardAll();
}

void COscilloscopeDisp::RenderThreadMain(platform::gl::RenderContext& context) {
  context_ = &context;
  render_ = std::make_unique<RenderState>();
  contextValid_.store(context.IsValid());
  if (context.IsValid()) InitContext();
  // The first command after a quiet spell is drawn and shown at once.
  auto presented = Clock::now() - kPresentInterval;
  bool changed = false;
  while (!stop_.load()) {
    WaitForTurn(presented + kPresentInterval, changed);
    if (stop_.load()) break;
    turns_.fetch_add(1);
    // Cleared before a command is taken: a reader that finds the queues empty and the
    // picture shown knows the last command was drawn and copied.
    pictureShown_.store(false);
    changed = ExecuteQueued(context.IsValid());
    const bool requested = presentRequested_.exchange(false);
    if (requested || changed) {
      if (context.IsValid()) Present(requested);
      presented = Clock::now();
    }
    pictureShown_.store(Queues().ControlSize() == 0 && Queues().DrawSize() == 0);
  }
  if (context.IsValid()) {
    render_->picture.reset();
    render_->graticule.reset();
  }
  render_.reset();
  context_ = nullptr;
}

// Takes the commands queued when the turn began (those queued meanwhile wait for the next
// turn) and, with a context, draws them; true when one of them drew into the picture.
// Without a context the commands are still taken, so their vertices are released.
bool COscilloscopeDisp::ExecuteQueued(bool draw) {
  bool changed = false;
  for (int queued = Queues().ControlSize() + Queues().DrawSize(); queued > 0; --queued) {
    std::optional<ScopeCommand> command = Queues().TakeNext();
    if (!command) break;
    const ScopeCommandType type = command->type;
    if (draw) Execute(*command);
    executed_.fetch_add(1);
    changed = changed || type == ScopeCommandType::RepaintStrip || type == ScopeCommandType::Line ||
              type == ScopeCommandType::Polyline;
  }
  return changed;
}

// Sleeps until commands are queued and `due` (kPresentInterval after the last copy) has
// come, a copy is asked for or the thread is to stop. Commands queued before `due` do
// not wake it: they are drawn together then. After a turn that drew (`drawing`) more
// steps are likely, so the thread sleeps until `due` and only then, finding nothing
// queued, waits to be woken by a command: a steady sweep wakes it once per turn.
void COscilloscopeDisp::WaitForTurn(Clock::time_point due, bool drawing) {
  std::unique_lock lock(wakeLock_);
  const auto asked = [this] { return stop_.load() || presentRequested_.load(); };
  for (;;) {
    if (asked()) return;
    const bool queued = !Queues().Empty();
    if (Clock::now() < due && (queued || drawing)) {
      wake_.wait_until(lock, due, asked);
      continue;
    }
    if (queued) return;
    commandQueued_ = false;
    idle_ = true;
    wake_.wait(lock, [&] { return asked() || commandQueued_; });
    idle_ = false;
  }
}

void COscilloscopeDisp::InitContext() {
  const COLORREF background = BackgroundColor();
  render_->background[0] = GetRValue(background) / 255.0f;
  render_->background[1] = GetGValue(background) / 255.0f;
  render_->background[2] = GetBValue(background) / 255.0f;
  glClearColor(render_->background[0], render_->background[1], render_->background[2], 1.0f);
  glClearDepth(1.0);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_COLOR_MATERIAL);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void COscilloscopeDisp::Execute(ScopeCommand& c) {
  if (c.type == ScopeCommandType::Resize) return ResizeArea(c.width, c.height);
  if (c.type == ScopeCommandType::TriggerLine) {
    render_->triggerColor[0] = c.red;
    render_->triggerColor[1] = c.green;
    render_->triggerColor[2] = c.blue;
    render_->triggerY = c.lineY;
    return;
  }
  if (!render_->picture) return;
  render_->picture->bind();
  glViewport(0, 0, render_->width, render_->height);
  switch (c.type) {
    case ScopeCommandType::RepaintStrip:
      RepaintStrip(c.x1, c.width);
      break;
    case ScopeCommandType::Line:
      if (c.repaintStrip) RepaintStrip(c.x1, c.width);
      glColor3f(c.red, c.green, c.blue);
      glBegin(c.x1 == c.x2 && c.y1 == c.y2 ? GL_POINTS : GL_LINES);
      glVertex2i(c.x1, c.y1);
      if (c.x1 != c.x2 || c.y1 != c.y2) glVertex2i(c.x2, c.y2);
      glEnd();
      MarkChanged(std::min(c.x1, c.x2), std::max(c.x1, c.x2) + 1);
      break;
    case ScopeCommandType::Polyline: {
      // The strip the window thread chose: it leaves out a joining first vertex's column.
      if (c.repaintStrip && c.count > 0) RepaintStrip(c.x1, c.width);
      glColor3f(c.red, c.green, c.blue);
      glBegin(GL_LINE_STRIP);
      int left = INT_MAX, right = INT_MIN;
      for (int i = 0; i < c.count; ++i) {
        const int x = c.vertices[size_t(i)].x;
        left = std::min(left, x);
        right = std::max(right, x + 1);
        glVertex2i(x, c.vertices[size_t(i)].y);
      }
      glEnd();
      MarkChanged(left, right);
      c.vertices.reset();
      break;
    }
    default:
      break;  // markers draw nothing
  }
  // No flush per command: the picture is only read by the next present, which the
  // context orders after every command before it, so the renderer takes them in batches.
}

void COscilloscopeDisp::ResizeArea(int width, int height) {
  RenderState& r = *render_;
  r.width = std::max(width, 1);
  r.height = std::max(height, 1);
  r.majorX = (r.width - 1) / 10;
  r.majorY = (r.height - 1) / 10;
  r.minorX = r.majorX / 5;
  r.minorY = r.majorY / 5;
  r.picture = std::make_unique<QOpenGLFramebufferObject>(r.width, r.height);
  r.graticule = std::make_unique<QOpenGLFramebufferObject>(r.width, r.height);
  r.graticule->bind();
  glViewport(0, 0, r.width, r.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, r.width, 0, r.height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Integer coordinates fall on pixel centres, so a line at x lights column x.
  glTranslatef(0.375f, 0.375f, 0.0f);
  DrawGraticule();
  r.picture->bind();
}

void COscilloscopeDisp::DrawGraticule() {
  RenderState& r = *render_;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLineWidth(1.0f);
  glColor3fv(r.graticuleColor);
  glBegin(GL_LINES);
  for (int k = 0; k <= 10; ++k) {
    glVertex2i(k * r.majorX + 1, 0);
    glVertex2i(k * r.majorX + 1, r.height);
  }
  for (int k = 0; k <= 10; ++k) {
    glVertex2i(0, k * r.majorY + 1);
    glVertex2i(r.width, k * r.majorY + 1);
  }
  // Ticks on the centre lines; an area too small for minor steps has none.
  const int cy = r.height / 2, cx = r.width / 2;
  if (r.minorX > 0)
    for (int x = 0; x <= r.width; x += r.minorX) {
      glVertex2i(x + 1, cy - 3);
      glVertex2i(x + 1, cy + 3);
    }
  if (r.minorY > 0)
    for (int y = 0; y <= r.height; y += r.minorY) {
      glVertex2i(cx - 3, y + 1);
      glVertex2i(cx + 3, y + 1);
    }
  glEnd();
}

void COscilloscopeDisp::RepaintStrip(int x, int width) {
  RenderState& r = *render_;
  const int left = x == 1 ? 0 : x, stripWidth = std::max(x == 1 ? width + 3 : width, 0);
  MarkChanged(left, left + stripWidth);
  const QRect strip = QRect(left, 0, stripWidth, r.height).intersected(QRect(0, 0, r.width, r.height));
  if (strip.isEmpty()) return;
  QOpenGLFramebufferObject::blitFramebuffer(r.picture.get(), strip, r.graticule.get(), strip);
  r.picture->bind();
  if (!TriggerLineVisible()) return;
  glScissor(strip.x(), 0, strip.width(), r.height);
  glEnable(GL_SCISSOR_TEST);
  glColor3fv(r.triggerColor);
  glBegin(GL_LINES);
  glVertex2i(0, r.triggerY);
  glVertex2i(r.majorX, r.triggerY);
  glEnd();
  glDisable(GL_SCISSOR_TEST);
}

void COscilloscopeDisp::MarkChanged(int left, int right) {
  // A line's pixels may reach one column past its ends.
  render_->changedLeft = std::min(render_->changedLeft, left - 1);
  render_->changedRight = std::max(render_->changedRight, right + 1);
}

void COscilloscopeDisp::Present(bool whole) {
  RenderState& r = *render_;
  const QSize surface = context_->SurfaceSize();
  if (surface.isEmpty()) return;
  QRect changed;  // none while nothing was drawn since the last copy
  if (r.changedLeft < r.changedRight)
    changed =
        QRect(r.changedLeft, 0, r.changedRight - r.changedLeft, r.height).intersected(QRect(0, 0, r.width, r.height));
  r.changedLeft = INT_MAX;
  r.changedRight = INT_MIN;
  if (!whole && context_->CanPutPixels()) {
    // The changed columns go from the picture straight to the window: no back buffer to
    // fill, no round trip to the window system.
    changed = changed.intersected(QRect(QPoint(0, 0), surface));
    if (!r.picture || changed.isEmpty()) return;
    r.shown.resize(size_t(changed.width()) * size_t(changed.height()));
    r.picture->bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(changed.x(), changed.y(), changed.width(), changed.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                 r.shown.data());
    context_->PutPixels(changed, r.shown.data());
    return;
  }
  if (!whole && context_->CanPresentRegion()) {
    // The back buffer is only a way through: its changed columns are filled from the
    // picture and copied to the window, whatever the rest of it holds.
    if (!r.picture || changed.isEmpty()) return;
    QOpenGLFramebufferObject::blitFramebuffer(nullptr, changed, r.picture.get(), changed);
    context_->PresentRegion(changed);
    return;
  }
  context_->BeginFrame();
  QOpenGLFramebufferObject::bindDefault();
  glViewport(0, 0, surface.width(), surface.height());
  glClear(GL_COLOR_BUFFER_BIT);
  if (r.picture) {
    // The drawing area sits at the bottom left of the window, as the projection puts it.
    const QRect area(0, 0, r.width, r.height);
    QOpenGLFramebufferObject::blitFramebuffer(nullptr, area, r.picture.get(), area);
  }
  context_->SwapBuffers();
}

}  // namespace scope
