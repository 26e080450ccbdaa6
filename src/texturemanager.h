// TextureManager: PNG images from the data directory, cached by the name as
// given (a failed load is cached as null and never retried), and white text
// rendered in the game's one TrueType font with a short-lived cache.
//
// Ownership: the manager owns every image it hands out; callers keep the raw
// pointer and never free it. An image, once loaded, stays (under its name, in
// `textures`) until the manager goes: tableTexture's answers rely on it.
// Text images are shared: the cache holds one reference and a caller that
// keeps a text image (an on-screen message) holds another, so an evicted text
// image is released only when its last holder lets it go.
#pragma once

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TextureManager {
 public:
  static TextureManager* instance;  // a start-up service: never null in game code (screen.h)

  struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
  using SharedSurface = std::shared_ptr<SDL_Surface>;

  struct TextTexture {
    float creationTime = 0;  // game time (Time::getTotalTime) when rendered
    SharedSurface surface;   // may be null if rendering failed
  };

  // Initialises SDL_ttf and opens "<dataDir>/Comfortaa Bold.ttf" at 24 points.
  // A failing SDL_ttf prints "Can't init SDL_ttf." and throws that message; a
  // font that cannot be opened prints "openfont error: <SDL error>" and the
  // manager goes on without one. `ttfInit` lets tests make SDL_ttf fail.
  explicit TextureManager(std::string dataDir, std::function<int()> ttfInit = TTF_Init);
  virtual ~TextureManager();
  TextureManager(const TextureManager&) = delete;
  TextureManager& operator=(const TextureManager&) = delete;

  // The image "<dataDir>/<name>", loaded on first request. May be null. An
  // opaque image is kept in the window's pixel format when there is a window.
  // Takes a view so a cache hit costs no allocation (particles ask every frame).
  virtual SDL_Surface* getTexture(std::string_view name);
  // A caller's fixed table of image names, asked for by position many times
  // a frame (every spark of a burst): `names` must be a constant array that
  // lives as long as the program, since the manager knows it by its address.
  struct ImageTable {
    const char* const* names;
    size_t size;
  };
  // As getTexture(table.names[i]) (i < table.size), on first request of the
  // entry; later requests are answered from this manager's own copy of that
  // answer without hashing the name. The copies go with the manager, like
  // the images they point to, so no answer outlives its image.
  // The table asked last is answered inline (a burst asks 30,000 times).
  SDL_Surface* tableTexture(const ImageTable& table, size_t i) {
    if (table.names == lastTable_.names && table.size == lastTable_.size && lastAnswers_[i].known) {
      return lastAnswers_[i].image;
    }
    return firstTableTexture(table, i);
  }
  // The name an image was loaded under; empty for one the manager did not
  // load (text, or null). A walk over the cache: for state fingerprints, not
  // for every frame of play.
  std::string_view nameOf(const SDL_Surface* image) const;
  // The text rendered white with per-pixel alpha; null if rendering failed.
  // Without a font, a 1 x 1 fully transparent 32-bit surface, cached the same.
  virtual SharedSurface getTextTexture(const std::string& text);

  // Looked up by a view, so a hit costs no allocation; hashed, since every
  // spark of a burst asks for its image in the same frame.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, SurfacePtr, NameHash, std::equal_to<>> textures;
  std::unordered_map<std::string, TextTexture> textTextures;
  TTF_Font* font = nullptr;

 private:
  std::string dataDir_;
  // The keys of textTextures, oldest first (game time only grows, so the
  // front is the stalest): a miss looks at the front alone, not the cache.
  std::deque<std::string> textOrder_;
  // tableTexture's answers by table (a game asks from one or two).
  struct Answer {
    SDL_Surface* image = nullptr;
    bool known = false;  // asked already (image may be null: failed to load)
  };
  struct TableAnswers {
    const char* const* names;
    size_t size;
    std::vector<Answer> answers;
  };
  std::vector<TableAnswers> tables_;
  // The table asked last and its answers (a vector's storage stays put when
  // tables_ grows and moves the vector).
  ImageTable lastTable_{nullptr, 0};
  const Answer* lastAnswers_ = nullptr;
  // tableTexture for a table other than the last, or an entry not yet asked.
  SDL_Surface* firstTableTexture(const ImageTable& table, size_t i);
};
