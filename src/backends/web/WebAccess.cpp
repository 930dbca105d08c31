#include "backends/web/WebAccess.h"

#include <cstdint>
#include <string>

#include "toolkit/window/WindowSystem.h"

// The page's side, in WebAccess.js.
extern "C" {
void tk_access_node(int Id, int ParentId, unsigned Generation, int Role, const char* Name, const char* RoleDescription,
                    unsigned States, int Left, int Top, int Width, int Height, const char* Text);
void tk_access_bounds(int Id, int Left, int Top, int Width, int Height);
void tk_access_prune(unsigned Generation);
void tk_access_remove(int Id);
void tk_access_focus(int Id);
void tk_access_announce(const char* Text);
void tk_access_clear();
}

namespace tk {

namespace {

// Deeper than any form is built; a tree nested past it is mirrored only this far, so
// that a pathological one cannot exhaust the stack.
constexpr int MaxDepth = 64;

}  // namespace

TWebAccess::TWebAccess(TWindowSystem& WS) : FModel(std::make_unique<access::TAccessModel>(WS)) {
  FModel->SetListener(this);
}

TWebAccess::~TWebAccess() {
  FModel->SetListener(nullptr);
  FModel.reset();
  tk_access_clear();
}

int TWebAccess::IdOf(access::TAccessible& Object) {
  if (Object.AdapterData) return static_cast<int>(reinterpret_cast<std::uintptr_t>(Object.AdapterData));
  const int Id = FNextId++;
  Object.AdapterData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(Id));
  FById[Id] = &Object;
  return Id;
}

access::TAccessible* TWebAccess::ObjectOf(int Id) const {
  const auto At = FById.find(Id);
  return At == FById.end() ? nullptr : At->second;
}

void TWebAccess::Changed(access::TAccessible& Object, access::TAccessEvent Event) {
  using E = access::TAccessEvent;
  switch (Event) {
    case E::Focus: FFocusDirty = true; break;
    case E::BoundsChanged: FMoved.insert(IdOf(Object)); break;
    case E::ChildrenChanged:
    case E::MenuOpened:
    case E::MenuClosed: FTreeDirty = true; FFocusDirty = true; break;
    case E::CaretMoved: break;  // the mirror holds no caret
    case E::StateChanged:
      // Shown or hidden, a control's children come or go with it.
      FTreeDirty = true;
      FDirty.insert(IdOf(Object));
      break;
    default: FDirty.insert(IdOf(Object)); break;
  }
}

void TWebAccess::Removed(access::TAccessible& Object) {
  if (!Object.AdapterData) return;
  const int Id = static_cast<int>(reinterpret_cast<std::uintptr_t>(Object.AdapterData));
  Object.AdapterData = nullptr;
  FById.erase(Id);
  FDirty.erase(Id);
  FMoved.erase(Id);
  FFocusDirty = true;
  tk_access_remove(Id);
}

void TWebAccess::Announce(const std::string& Text) {
  if (!Text.empty()) FSaid.push_back(Text);
}

void TWebAccess::SendNode(access::TAccessible& Object, int ParentId, unsigned Generation) {
  const TRect B = Object.ScreenBounds();
  const std::string Name = Object.Name();
  const std::string RoleDescription = Object.RoleDescription();
  const std::string Text = Object.HasText() ? Object.Text() : std::string();
  tk_access_node(IdOf(Object), ParentId, Generation, static_cast<int>(Object.Role()), Name.c_str(),
                 RoleDescription.c_str(), Object.States(), B.Left - FOriginX, B.Top - FOriginY, B.Width(),
                 B.Height(), Text.c_str());
}

void TWebAccess::SendTree(access::TAccessible& Object, int ParentId, int Depth) {
  SendNode(Object, ParentId, FGeneration);
  if (Depth >= MaxDepth) return;
  const int Id = IdOf(Object);
  const int Count = Object.ChildCount();
  for (int I = 0; I < Count; ++I)
    if (access::TAccessible* Child = Object.Child(I)) SendTree(*Child, Id, Depth + 1);
}

void TWebAccess::SendBounds(access::TAccessible& Object) {
  const TRect B = Object.ScreenBounds();
  tk_access_bounds(IdOf(Object), B.Left - FOriginX, B.Top - FOriginY, B.Width(), B.Height());
}

void TWebAccess::Flush(bool Held) {
  access::TAccessible* Root = FModel->Root();
  if (!Root) {
    FSaid.clear();  // nothing shown to say it over; kept, it would only grow
    return;
  }
  if (FTreeDirty) {
    // The whole tree again: the page moves only the elements whose place changed and
    // drops the ones no longer in it. A form has tens of controls; this runs when one
    // comes or goes or a menu opens, not per frame.
    const TRect R = Root->ScreenBounds();
    FOriginX = R.Left;
    FOriginY = R.Top;
    if (++FGeneration == 0) ++FGeneration;  // 0 is the page's "update only"
    SendTree(*Root, 0, 0);
    tk_access_prune(FGeneration);
    FTreeDirty = false;
    FDirty.clear();
    if (!Held) FMoved.clear();
  }
  // Taken out before they are sent: asking the objects must not reach a set being walked.
  const std::unordered_set<int> Dirty = std::move(FDirty);
  FDirty.clear();
  for (const int Id : Dirty)
    if (access::TAccessible* O = ObjectOf(Id)) SendNode(*O, 0, 0);
  if (!Held) {
    const std::unordered_set<int> Moved = std::move(FMoved);
    FMoved.clear();
    for (const int Id : Moved)
      if (access::TAccessible* O = ObjectOf(Id)) SendBounds(*O);
  }
  if (FFocusDirty) {
    access::TAccessible* At = FModel->Focused();
    tk_access_focus(At && At != Root ? IdOf(*At) : 0);
    FFocusDirty = false;
  }
  if (!FSaid.empty()) {
    std::string All;
    for (const std::string& S : FSaid) All += (All.empty() ? "" : ". ") + S;
    FSaid.clear();
    tk_access_announce(All.c_str());
  }
}

bool TWebAccess::Act(int Id) {
  access::TAccessible* O = ObjectOf(Id);
  return O && O->ActionCount() > 0 && O->DoAction(0);
}

bool TWebAccess::Focus(int Id) {
  access::TAccessible* O = ObjectOf(Id);
  return O && FModel->RequestFocus(*O);
}

}  // namespace tk
