/*
 * Decodes script bytes into keys held in two separate queues, each handed out in the order typed.
 * ReadKey draws on one and PollKey on the other, so keys meant for prompts never turn up in a
 * poll. Screens are recorded by WaitBegins alone; reading a key adds none.
 */
#include "doubles/scripted_terminal.h"

#include "base/screen_model.h"
#include "platform/errors.h"

namespace doubles {

ScriptedTerminal::ScriptedTerminal(std::string_view keys) { Decode(keys, &keys_); }

void ScriptedTerminal::Type(std::string_view keys) { Decode(keys, &keys_); }

void ScriptedTerminal::PressDuringScan(std::string_view keys) { Decode(keys, &scan_keys_); }

void ScriptedTerminal::Decode(std::string_view bytes, std::deque<Key>* out) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    Key key;
    if (b == 13) {
      key.kind = Key::Kind::kEnter;
      // Takes the LF with its CR, so "\r\n" is one Enter and "\r\n\n" two. A pair split over two
      // calls also gives two, since nothing is remembered between calls.
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (b == 10) {
      key.kind = Key::Kind::kEnter;
    } else if (b == 8 || b == 127) {
      key.kind = Key::Kind::kBackspace;
    } else if (b == 27) {
      key.kind = Key::Kind::kEscape;
    } else {
      key.kind = Key::Kind::kChar;
      key.ch = b;
    }
    out->push_back(key);
  }
}

void ScriptedTerminal::WaitBegins(const base::ScreenModel& screen) {
  waits_.push_back(ScreenRows(screen));
}

Key ScriptedTerminal::ReadKey(const base::ScreenModel&) {
  if (keys_.empty()) throw platform::EndOfInput{};
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Key> ScriptedTerminal::PollKey(const base::ScreenModel&) {
  // Running out is normal here and means no key is waiting, whereas ReadKey throws.
  if (scan_keys_.empty()) return std::nullopt;
  Key key = scan_keys_.front();
  scan_keys_.pop_front();
  return key;
}

}  // namespace doubles
