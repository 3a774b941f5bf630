// The K-line controller's drawing tools and interval picks.
#include <algorithm>

#include "platform/CommandNumbers.h"
#include "platform/Trace.h"
#include "views/kline/KLineController.h"
#include "views/kline/drawings/DrawingFile.h"
#include "views/kline/drawings/DrawingToolbar.h"

namespace ostrel {

// Records which stock the drawings belong to before loading, so later saves go to that stock's
// file even after the model moves on. Without a file function or with stock 0 the list is just
// emptied; a load problem is traced and kept in the model for display.
void KLineController::loadDrawings() {
  drawingsStock_ = model_.stock();
  model_.drawingProblem.clear();
  if (!services_.drawingFile || drawingsStock_ == 0) {
    model_.drawings.reset({});
    return;
  }
  DrawingLoad load = loadDrawingFile(services_.drawingFile(drawingsStock_));
  if (!load.problem.empty()) trace("-> " + load.problem);
  model_.drawingProblem = std::move(load.problem);
  model_.drawings.reset(std::move(load.drawings));
}

// Resetting drawingEdit drops any selection, armed tool and placement, since their indices would
// refer to the old list.
void KLineController::showDrawings(std::vector<ChartDrawing> drawings) {
  model_.drawings.reset(std::move(drawings));
  model_.drawingEdit = {};
  changed();
}

// A failed write leaves the drawings in memory and records the problem; a successful one leaves
// any earlier problem text as it was.
void KLineController::saveDrawings() {
  if (!services_.drawingFile || drawingsStock_ == 0) return;
  const std::string path = services_.drawingFile(drawingsStock_);
  if (saveDrawingFile(path, model_.drawings.items())) return;
  model_.drawingProblem = "the drawing file " + path + " could not be written";
  trace("-> " + model_.drawingProblem);
}

// Handles of the selected drawing are tested first, so a handle wins over any drawing lying on top
// of it. Then the list is scanned from the end, so the most recently added drawing counts as
// topmost. Drawings of another period family, or whose shape cannot be built on these axes, are
// never hit.
int KLineController::drawingAt(Point p, int* handle) const {
  *handle = -1;
  const ChartAxes axes = model_.axes();
  const DrawingFamily family = drawingFamily(model_.period);
  const auto& items = model_.drawings.items();
  const int selected = model_.drawingEdit.selected;
  if (selected >= 0 && selected < static_cast<int>(items.size()) && items[selected].family == family)
    if (auto shape = drawingShape(items[selected], axes))
      if (int k = handleAt(*shape, p); k >= 0) return *handle = k, selected;
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    if (items[i].family != family) continue;
    if (auto shape = drawingShape(items[i], axes); shape && shapeHit(*shape, p)) return i;
  }
  return -1;
}

// A text note with no host or no text places nothing and leaves the tool armed. record() comes
// before the push so one undo removes the new drawing. A one-anchor drawing is finished, unarmed
// and saved at once; a longer one enters placement with the mouse captured.
void KLineController::placeDrawing(DrawingTool tool, Point p) {
  DrawingEdit& edit = model_.drawingEdit;
  ChartDrawing drawing;
  drawing.tool = tool;
  drawing.family = drawingFamily(model_.period);
  if (tool == DrawingTool::Text) {
    std::optional<std::string> text = host_ ? host_->askNoteText() : std::nullopt;
    if (!text || text->empty()) return;
    drawing.text = std::move(*text);
  }
  const DrawingAnchor anchor = anchorAt(model_.axes(), p);
  // A drawing of several anchors starts with its second on the first; it follows the pointer.
  drawing.anchors.assign(anchorCount(tool) > 1 ? 2 : 1, anchor);
  model_.drawings.record();
  model_.drawings.edit().push_back(std::move(drawing));
  edit.selected = static_cast<int>(model_.drawings.items().size()) - 1;
  if (anchorCount(tool) > 1) {
    edit.placing = edit.selected;
    if (host_) host_->setMouseCapture(true);
  } else {
    edit.tool.reset();
    saveDrawings();
  }
}

// The order matters: toolbar buttons first (clicking the armed tool again unarms it), then an
// unfinished placement, then presses outside the chart, then placing with an armed tool, and last
// hit-testing.
bool KLineController::drawingPress(const MouseInput& input) {
  const Point p = input.position;
  DrawingEdit& edit = model_.drawingEdit;
  const Rect& area = model_.layout().mainDrawing;
  if (edit.toolbarShown) {
    if (auto tool = toolButtonAt(area, p)) {
      edit.tool = edit.tool == tool ? std::nullopt : tool;
      edit.selected = -1;
      return true;
    }
  }
  // During placement a press only moves the trailing anchor; the release decides whether it is
  // fixed.
  if (edit.placing >= 0) return drawingMove(p);
  if (!area.contains(p) || !model_.axes().usable()) {
    edit.selected = -1;
    return false;
  }
  if (edit.tool) {
    placeDrawing(*edit.tool, p);
    return true;
  }
  int handle = -1;
  const int hit = drawingAt(p, &handle);
  if (hit < 0) {
    const bool wasSelected = edit.selected >= 0;
    edit.selected = -1;
    // A miss takes the input only when it cleared a selection.
    return wasSelected;
  }
  edit.selected = hit;
  edit.dragHandle = handle;
  // A hit on a handle drags that one anchor; a hit elsewhere on the shape drags the whole body.
  edit.dragBody = handle < 0;
  edit.dragMoved = false;
  edit.dragFrom = p;
  // The anchors at press time are kept so each move is computed from the drag start rather than
  // added up step by step.
  edit.dragAnchors = model_.drawings.items()[hit].anchors;
  if (host_) host_->setMouseCapture(true);
  return true;
}

void KLineController::dragDrawingTo(Point p) {
  DrawingEdit& edit = model_.drawingEdit;
  const ChartAxes axes = model_.axes();
  std::vector<DrawingAnchor> anchors = edit.dragAnchors;
  if (edit.dragHandle >= 0) {
    anchors[edit.dragHandle] = anchorAt(axes, p);
  } else {
    // The body keeps its shape: every anchor moves by the bars and the shown price the
    // pointer moved.
    const int barShift = axes.barAtX(p.x) - axes.barAtX(edit.dragFrom.x);
    const double priceShift = axes.scale.valueAt(p.y) - axes.scale.valueAt(edit.dragFrom.y);
    const int count = static_cast<int>(axes.bars->size());
    for (DrawingAnchor& anchor : anchors) {
      // An anchor that maps to no bar drops this whole move, leaving the drawing as it was.
      const auto bar = anchorBar(axes, anchor);
      if (!bar) return;
      const int moved = std::clamp(*bar + barShift, 0, count - 1);
      // Stored prices are turned into shown prices with the factor of their bar and back with the
      // factor of the new bar; e.g. price 20 at factor 0.5 shows 10, plus a shift of 1 gives 11,
      // stored as 22 at factor 0.5.
      const double shown = anchor.price * axes.factor(*bar) + priceShift;
      anchor = {(*axes.bars)[moved].time, shown / axes.factor(moved)};
    }
  }
  ChartDrawing& drawing = model_.drawings.edit()[edit.selected];
  if (anchors == drawing.anchors) return;
  // Only the first real change of a drag records undo, so one undo restores the whole drag; a drag
  // that changes nothing records nothing.
  if (!edit.dragMoved) {
    model_.drawings.record();
    edit.dragMoved = true;
  }
  model_.drawings.edit()[edit.selected].anchors = std::move(anchors);
}

// During placement the input is taken even while the axes are unusable; the anchor then just stays
// where it was.
bool KLineController::drawingMove(Point p) {
  DrawingEdit& edit = model_.drawingEdit;
  if (edit.placing >= 0) {
    if (model_.axes().usable()) model_.drawings.edit()[edit.placing].anchors.back() = anchorAt(model_.axes(), p);
    return true;
  }
  if (!edit.dragging() || edit.selected < 0) return false;
  if (model_.axes().usable()) dragDrawingTo(p);
  return true;
}

// E.g. a three-anchor tool: the press places [A,A], a drag and release gives [A,B] and appends
// [A,B,B], the next drag and release gives [A,B,C] and finishes: the tool is unarmed, capture
// released and the file saved.
bool KLineController::drawingRelease(Point p) {
  DrawingEdit& edit = model_.drawingEdit;
  if (edit.placing >= 0) {
    drawingMove(p);
    ChartDrawing& drawing = model_.drawings.edit()[edit.placing];
    std::vector<DrawingAnchor>& anchors = drawing.anchors;
    const DrawingAnchor last = anchors.back();
    // A click without a drag leaves the last anchor to the next click.
    if (last == anchors[anchors.size() - 2]) return true;
    if (static_cast<int>(anchors.size()) < anchorCount(drawing.tool)) {
      anchors.push_back(last);
      return true;
    }
    edit.placing = -1;
    edit.tool.reset();
    if (host_) host_->setMouseCapture(false);
    saveDrawings();
    return true;
  }
  // The selection stays after a drag; only a drag that changed anchors is saved.
  if (!edit.dragging()) return false;
  edit.dragHandle = -1;
  edit.dragBody = false;
  if (host_) host_->setMouseCapture(false);
  if (edit.dragMoved) saveDrawings();
  return true;
}

// Undo needs ctrl and no placement in progress, and saves the restored list. Escape first undoes
// the drawing being placed, then clears the tool, the selection and any interval pick, taking the
// key only if one of these was active.
bool KLineController::drawingKey(ChartKey key, KeyModifiers modifiers) {
  DrawingEdit& edit = model_.drawingEdit;
  switch (key) {
    case ChartKey::Delete: return drawingCommand(cmd::kDeleteDrawing);
    case ChartKey::Undo: {
      if (!modifiers.ctrl || edit.placing >= 0 || !model_.drawings.undo()) return false;
      edit.selected = -1;
      saveDrawings();
      return true;
    }
    case ChartKey::Escape: {
      bool took = false;
      if (edit.placing >= 0) {
        model_.drawings.undo();  // the drawing being placed was the last change
        edit.placing = -1;
        if (host_) host_->setMouseCapture(false);
        took = true;
      }
      if (edit.tool || edit.selected >= 0 || model_.interval.stats || model_.interval.armed) took = true;
      edit.tool.reset();
      edit.selected = -1;
      model_.interval = {};
      return took;
    }
    default: return false;
  }
}

bool KLineController::drawingCommand(int id) {
  DrawingEdit& edit = model_.drawingEdit;
  auto& items = model_.drawings.edit();
  // A drawing still being placed does not count as selected, so the commands below cannot delete
  // or restyle it.
  const bool selected = edit.selected >= 0 && edit.selected < static_cast<int>(items.size()) && edit.placing < 0;
  if (id == cmd::kDrawingToolbar) {
    edit.toolbarShown = !edit.toolbarShown;
    if (!edit.toolbarShown) edit.tool.reset();
  } else if (id == cmd::kIntervalStats) {
    model_.interval = {};
    model_.interval.armed = true;
  } else if (id == cmd::kDeleteDrawing) {
    // Colour and look commands without a selection are still taken, but deleting without one is
    // left to other handlers.
    if (!selected) return false;
    model_.drawings.record();
    items.erase(items.begin() + edit.selected);
    edit.selected = -1;
    saveDrawings();
  } else if (id == cmd::kDeleteAllDrawings) {
    // Deleting all of an empty list takes the command without an undo record or a write.
    if (items.empty()) return true;
    model_.drawings.record();
    items.clear();
    edit.selected = -1;
    saveDrawings();
  } else if (id >= cmd::kDrawingColourBase && id < cmd::kDrawingColourBase + static_cast<int>(std::size(kDrawingColours))) {
    if (!selected) return true;
    model_.drawings.record();
    items[edit.selected].color = kDrawingColours[id - cmd::kDrawingColourBase].color;
    saveDrawings();
  } else if (id >= cmd::kDrawingLookBase && id < cmd::kDrawingLookBase + static_cast<int>(std::size(kDrawingLineLooks))) {
    if (!selected) return true;
    model_.drawings.record();
    const DrawingLineLook& look = kDrawingLineLooks[id - cmd::kDrawingLookBase];
    items[edit.selected].style = look.style;
    items[edit.selected].width = look.width;
    saveDrawings();
  } else {
    return false;
  }
  return true;
}

bool KLineController::intervalPress(const MouseInput& input) {
  IntervalPick& pick = model_.interval;
  const Point p = input.position;
  // A pick starts when armed by the menu or on a shift press while the cross is off, and only on a
  // bar of the main chart.
  const bool starts = pick.armed || (input.modifiers.shift && !model_.crossHairOn);
  if (!starts || !model_.layout().mainDrawing.contains(p) || model_.barAt(p) < 0) {
    // Any other press drops a shown pick.
    pick.stats.reset();
    // The armed flag is kept here, so a stray press does not cancel a menu-armed pick.
    pick.from = pick.to = -1;
    return false;
  }
  // Clearing the whole pick also disarms it, so each menu command arms one pick only.
  pick = {};
  pick.dragging = true;
  pick.from = pick.to = model_.barAt(p);
  if (host_) host_->setMouseCapture(true);
  return true;
}

bool KLineController::intervalMove(Point p) {
  IntervalPick& pick = model_.interval;
  if (!pick.dragging) return false;
  const VisibleRange& range = model_.range;
  // The end is clamped to the visible bars, so dragging past the chart edge stops at the first or
  // last shown bar.
  pick.to = std::clamp(model_.axes().barAtX(p.x), range.first, range.last);
  return true;
}

bool KLineController::intervalRelease(Point p) {
  IntervalPick& pick = model_.interval;
  if (!pick.dragging) return false;
  intervalMove(p);
  pick.dragging = false;
  if (host_) host_->setMouseCapture(false);
  // Statistics are computed once at release, over the bars from the press bar to the release bar
  // with the stock's circulating shares.
  pick.stats = intervalStats(model_.bars(), pick.from, pick.to, model_.circulatingShares());
  return true;
}

}  // namespace ostrel
