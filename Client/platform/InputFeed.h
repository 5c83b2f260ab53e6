#pragma once

// Inside the platform layer: the main window's event pump hands keyboard,
// mouse and text events to the input and ime layers. Main thread only.
union SDL_Event;

namespace plat {

// True when the event was one of the input layer's (consumed).
bool FeedInputEvent(const SDL_Event& e);
// The main window gained or lost the keyboard focus (or went away).
void SetInputFocus(bool bFocus);

// The ime layer's part: text, composition and the editing keys for the
// field that has the keyboard focus.
void FeedImeEvent(const SDL_Event& e);
// The main window lost the keyboard focus: a composition ends.
void OnImeFocusLost();

} // namespace plat
