/*
 * Turns a seed, a program's name and a step number into one action, and renders that action as a
 * log line. ChooseAction builds a fresh generator from the three values, picks a kind from a table
 * of weights, then draws the shared parameters and last the keys that some kinds need. No
 * generator outlives its step, so a step can be computed alone without running those before it.
 * The order of the draws, the weights and the key lists are all part of what a seed means:
 * changing one of them makes old seeds replay differently.
 */
#include "desktop/randomuser/Choices.h"

#include <array>
#include <cstdio>
#include <sstream>

namespace randomuser {

namespace {

// The finaliser of splitmix64: shifts and odd multipliers, each step reversible, so two different
// inputs cannot give the same output. Arithmetic wraps modulo 2^64, which unsigned types
// guarantee.
uint64_t Mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

// FNV-1a: the program's name as a number, the same everywhere.
uint64_t HashOf(const std::string& text) {
  // The loop takes the bytes as unsigned char: a signed char would be sign-extended for bytes
  // above 127, and the hash would then differ between platforms.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ull;
  return hash;
}

struct Weighted {
  ActionKind kind;
  // The sixteen weights sum to exactly 1000, the range DrawKind draws from. Raising one means
  // lowering another, or the entries at the table's end lose their share.
  uint32_t weight;  // per thousand steps
};

// clang-format off
constexpr std::array<Weighted, 16> kWeights = {{
    {ActionKind::Click, 300},      {ActionKind::DoubleClick, 40}, {ActionKind::RightClick, 60},
    {ActionKind::Drag, 60},        {ActionKind::Wheel, 50},       {ActionKind::Key, 170},
    {ActionKind::Accelerator, 60}, {ActionKind::Text, 40},        {ActionKind::Menu, 50},
    {ActionKind::Resize, 30},      {ActionKind::MoveByTitle, 20}, {ActionKind::Maximise, 30},
    {ActionKind::Activate, 20},    {ActionKind::CloseBox, 10},    {ActionKind::Pause, 55},
    {ActionKind::Terminate, 5},
}};
// clang-format on

// Keys a user presses on their own: in boxes, lists, fields, sliders, menus.
const std::array<const char*, 19> kPlainKeys = {
    "Escape", "Return",    "KP_Enter", "Tab",  "space", "Up",  "Down",      "Left",  "Right", "Page_Up",
    "Next",   "Home",      "End",      "Delete", "BackSpace", "Insert", "KP_Add", "KP_Subtract", "Escape"};

const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
// Nineteen characters and the terminator; TypedText draws below sizeof minus one so that the
// terminator is not among them.
const char kTyped[] = "0123456789-.abcxyz ";

// Each entry is equally likely, so a name listed twice, as Escape is, comes up two times in
// nineteen. The second draw is made for Tab, Up and Down alone, which is harmless to other
// parameters because keys are drawn last.
Key PlainKey(StepRandom& random) {
  Key key{kPlainKeys[random.Below(kPlainKeys.size())], {}};
  // Shift+Tab goes back through a box's controls; Shift with an arrow extends a selection.
  if ((key.name == "Tab" || key.name == "Up" || key.name == "Down") && random.Below(3) == 0)
    key.modifiers = {"Shift_L"};
  return key;
}

// A third each for Control with a letter, Alt with a letter, and a bare function key from F1 to
// F12.
Key AcceleratorKey(StepRandom& random) {
  switch (random.Below(3)) {
    case 0:
      return {std::string(1, kLetters[random.Below(26)]), {"Control_L"}};
    case 1:
      return {std::string(1, kLetters[random.Below(26)]), {"Alt_L"}};
    default:
      // F4 alone: Alt+F4 is the close box's (CloseBox).
      return {"F" + std::to_string(1 + random.Below(12)), {}};
  }
}

// One to six characters, then Return a third of the time. Punctuation and the space are given by
// their X key names, since Hands::Type looks keys up by name; letters and digits are their own
// names.
std::vector<Key> TypedText(StepRandom& random) {
  std::vector<Key> keys;
  const uint32_t length = 1 + random.Below(6);
  for (uint32_t i = 0; i < length; ++i) {
    const char c = kTyped[random.Below(sizeof kTyped - 1)];
    const std::string name = c == '-' ? "minus" : c == '.' ? "period" : c == ' ' ? "space" : std::string(1, c);
    keys.push_back({name, {}});
  }
  if (random.Below(3) == 0) keys.push_back({"Return", {}});
  return keys;
}

// A walk through an open menu: along the bar, down its items, then an item taken or the menu
// left.
std::vector<Key> MenuWalk(StepRandom& random) {
  // Down stands twice so that half of the moves go down the menu, a quarter to either side.
  const std::array<const char*, 4> moves = {"Down", "Down", "Right", "Left"};
  std::vector<Key> keys;
  const uint32_t length = 1 + random.Below(5);
  for (uint32_t i = 0; i < length; ++i) keys.push_back({moves[random.Below(moves.size())], {}});
  keys.push_back({random.Below(3) == 0 ? "Escape" : "Return", {}});
  return keys;
}

ActionKind DrawKind(StepRandom& random) {
  // Walks the table, taking each weight off the draw until it falls inside one. A draw of 350
  // leaves 50 after Click and 10 after DoubleClick, which is below 60, so RightClick is taken.
  uint32_t draw = random.Below(1000);
  for (const Weighted& w : kWeights) {
    if (draw < w.weight) return w.kind;
    draw -= w.weight;
  }
  // Reached only if the weights sum to less than 1000; with the present table the loop returns
  // first.
  return ActionKind::Pause;
}

}  // namespace

// Each part is mixed before the parts are joined by XOR, so that neighbouring seeds or steps start
// far apart. The added 1 keeps step 0 from feeding a plain zero into Mix.
StepRandom::StepRandom(uint64_t seed, const std::string& program, uint64_t step)
    : state_(Mix(seed) ^ Mix(HashOf(program)) ^ Mix(step * 0x2545F4914F6CDD1Dull + 1)) {}

uint64_t StepRandom::Next() {
  state_ += 0x9E3779B97F4A7C15ull;
  return Mix(state_);
}

// A count of 0 gives 0 and leaves the generator where it was; any other count uses up one number.
uint32_t StepRandom::Below(uint32_t count) { return count == 0 ? 0 : uint32_t(Next() % count); }

double StepRandom::Fraction() { return double(Next() >> 11) / double(1ull << 53); }

const char* Name(ActionKind kind) {
  switch (kind) {
    case ActionKind::Click: return "click";
    case ActionKind::DoubleClick: return "double-click";
    case ActionKind::RightClick: return "right-click";
    case ActionKind::Drag: return "drag";
    case ActionKind::Wheel: return "wheel";
    case ActionKind::Key: return "key";
    case ActionKind::Accelerator: return "accelerator";
    case ActionKind::Text: return "text";
    case ActionKind::Menu: return "menu";
    case ActionKind::Resize: return "resize";
    case ActionKind::MoveByTitle: return "move-by-title";
    case ActionKind::Maximise: return "maximise";
    case ActionKind::Activate: return "activate";
    case ActionKind::CloseBox: return "close-box";
    case ActionKind::Pause: return "pause";
    case ActionKind::Terminate: return "sigterm";
  }
  return "?";
}

Action ChooseAction(uint64_t seed, const std::string& program, uint64_t step) {
  StepRandom random(seed, program, step);
  Action action;
  // Every number is drawn whatever the kind, in one order: a kind's parameters never shift
  // another's.
  action.kind = DrawKind(random);
  action.window = random.Fraction();
  action.x = random.Fraction();
  action.y = random.Fraction();
  action.x2 = random.Fraction();
  action.y2 = random.Fraction();
  // One draw with two uses: the wheel's direction, and whether a menu is opened by F10.
  const uint32_t buttonDraw = random.Below(8);
  action.count = 1 + int(random.Below(5));
  action.direction = int(random.Below(3));
  // Mostly at a user's quick pace; now and then long enough for timers to run.
  action.pauseMs = random.Below(10) == 0 ? 1000 + int(random.Below(3000)) : 50 + int(random.Below(350));
  switch (action.kind) {
    case ActionKind::Wheel:
      // Of the eight values, three turn up, three down, one left and one right.
      action.button = buttonDraw < 3 ? 4 : buttonDraw < 6 ? 5 : buttonDraw == 6 ? 6 : 7;
      break;
    case ActionKind::Key:
      action.keys = {PlainKey(random)};
      break;
    case ActionKind::Accelerator:
      action.keys = {AcceleratorKey(random)};
      break;
    case ActionKind::Text:
      action.keys = TypedText(random);
      break;
    case ActionKind::Menu:
      // Half of the time the bar is opened by F10 rather than clicked.
      if (buttonDraw < 4) action.keys.push_back({"F10", {}});
      // The walk follows an F10 if there is one. Session::Perform looks at the first key to tell
      // the two ways apart, so F10 must stay in front.
      for (Key& key : MenuWalk(random)) action.keys.push_back(std::move(key));
      break;
    case ActionKind::Pause:
      // Replaces the pause drawn above with 1000 to 4999 ms, since waiting is the whole of this
      // action.
      action.pauseMs = 1000 + int(random.Below(4000));
      break;
    default:
      break;
  }
  return action;
}

// Prints the fractions as drawn, not pixels, so that the same step gives the same text on any
// screen; Session::Perform logs the resolved place beside it.
std::string Describe(const Action& action) {
  std::ostringstream text;
  text << Name(action.kind);
  char fractions[96];
  std::snprintf(fractions, sizeof fractions, " window %.3f point %.3f,%.3f", action.window, action.x, action.y);
  switch (action.kind) {
    case ActionKind::Pause:
    case ActionKind::Terminate:
      break;
    case ActionKind::Drag:
    case ActionKind::Resize: {
      char to[48];
      std::snprintf(to, sizeof to, " to %.3f,%.3f", action.x2, action.y2);
      text << fractions << to;
      break;
    }
    case ActionKind::Wheel:
      text << fractions << " button " << action.button << " x" << action.count;
      break;
    case ActionKind::Maximise:
      text << fractions << (action.direction == 0 ? " both ways" : action.direction == 1 ? " across" : " down");
      break;
    default:
      text << fractions;
  }
  if (!action.keys.empty()) {
    text << " keys";
    for (const Key& key : action.keys) {
      text << " ";
      for (const std::string& modifier : key.modifiers) text << modifier << "+";
      text << key.name;
    }
  }
  text << " then " << action.pauseMs << " ms";
  return text.str();
}

}  // namespace randomuser
