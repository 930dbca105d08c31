// The least any program showing the form must do: open a window of the form's client
// size, fill its window surface once with the form's colour, show it, and sleep in
// the event queue until the window is closed. bench/program_figures measures the
// real program against this one. With TK_REPORT_FIRST_FRAME=1 it reports its first
// frame on stderr the way the real program does.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int, char**) {
  // Left to itself SDL would put the window surface on a GL texture, which without a
  // GPU costs a shader compiler: not part of the least a program must do.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* Window = SDL_CreateWindow("Floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        788, 437, SDL_WINDOW_SHOWN);
  SDL_Surface* Surface = Window ? SDL_GetWindowSurface(Window) : nullptr;
  if (!Surface) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(Surface, nullptr, SDL_MapRGB(Surface->format, 240, 240, 240));
  SDL_UpdateWindowSurface(Window);
  const char* Report = std::getenv("TK_REPORT_FIRST_FRAME");
  if (Report && std::strcmp(Report, "1") == 0) {
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    std::fprintf(stderr, "first frame: monotonic clock %lld.%09ld s\n",
                 static_cast<long long>(Now.tv_sec), Now.tv_nsec);
  }
  SDL_Event Event;
  while (SDL_WaitEvent(&Event) != 0) {
    if (Event.type == SDL_QUIT ||
        (Event.type == SDL_WINDOWEVENT && Event.window.event == SDL_WINDOWEVENT_CLOSE))
      break;
    if (Event.type == SDL_WINDOWEVENT && Event.window.event == SDL_WINDOWEVENT_EXPOSED)
      SDL_UpdateWindowSurface(Window);
  }
  SDL_DestroyWindow(Window);
  SDL_Quit();
  return 0;
}
