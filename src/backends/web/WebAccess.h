// What a screen reader in the browser finds of the form: the accessible tree mirrored
// into the page as hidden elements with their roles, names and states, each lying over
// the canvas where its control is drawn, the keyboard's place shown through the
// canvas's active descendant, and the editor's announcements put in a polite live
// region. Changes are gathered as the model tells them and sent to the page once per
// pump (one frame); bounds wait while a button is held, so a drag costs the page
// nothing until it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "toolkit/access/AccessModel.h"
#include "toolkit/window/Fwd.h"

namespace tk {

class TWebAccess final : private access::TAccessListener {
 public:
  explicit TWebAccess(TWindowSystem& WS);
  ~TWebAccess();
  TWebAccess(const TWebAccess&) = delete;
  TWebAccess& operator=(const TWebAccess&) = delete;

  // Sends the page what changed since the last call; with Held (a button down, a drag
  // perhaps under way) bounds are kept back for a later call.
  void Flush(bool Held);
  // The page's requests for the object it knows by Id: its default action, or the
  // keyboard's focus. Each runs at the program's next turn (a Wake event the caller
  // queues); false when the object is gone or cannot.
  bool Act(int Id);
  bool Focus(int Id);

 private:
  void Changed(access::TAccessible& Object, access::TAccessEvent Event) override;
  void Removed(access::TAccessible& Object) override;
  void Announce(const std::string& Text) override;
  int IdOf(access::TAccessible& Object);
  access::TAccessible* ObjectOf(int Id) const;
  // Generation 0 updates an element the page has and places nothing.
  void SendNode(access::TAccessible& Object, int ParentId, unsigned Generation);
  void SendTree(access::TAccessible& Object, int ParentId, int Depth);
  void SendBounds(access::TAccessible& Object);

  std::unique_ptr<access::TAccessModel> FModel;
  std::unordered_map<int, access::TAccessible*> FById;
  int FNextId = 1;
  // What the page has not yet heard of, by id.
  std::unordered_set<int> FDirty;
  std::unordered_set<int> FMoved;
  bool FTreeDirty = true;
  bool FFocusDirty = true;
  std::vector<std::string> FSaid;
  std::uint32_t FGeneration = 0;
  // The root's place on the screen as last sent: bounds go to the page relative to it.
  int FOriginX = 0;
  int FOriginY = 0;
};

}  // namespace tk
