#include "texturemanager.h"

#include "platform.h"
#include "time.h"

#include <SDL/SDL_image.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

TextureManager* TextureManager::instance = nullptr;

namespace {

// Text older than this (in game time) may make room for new text.
constexpr float kTextLifetime = 2.0f;

TextureManager::SharedSurface share(SDL_Surface* s) {
  if (s == nullptr) return {};
  return TextureManager::SharedSurface(s, TextureManager::SurfaceDeleter{});
}

// Stands in for text when there is no font: callers read its size and blit
// it, and a fully transparent pixel draws nothing.
SDL_Surface* blankText() {
  SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE | SDL_SRCALPHA, 1, 1, 32,
                                        0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000);
  if (s != nullptr) SDL_FillRect(s, nullptr, 0);
  return s;
}

// An opaque image (no alpha channel: the background, the walls) converted
// once to the window's pixel format, so every blit of it is a plain copy
// instead of a conversion. Images with alpha stay as loaded (SDL blends them
// from their own format). Without a window, or if the conversion fails, the
// image stays as it is.
TextureManager::SurfacePtr toDisplayFormat(TextureManager::SurfacePtr image) {
  if (!image || image->format->Amask != 0 || SDL_GetVideoSurface() == nullptr) return image;
  SDL_Surface* converted = platform::displayFormat(image.get());
  if (converted == nullptr) return image;
  return TextureManager::SurfacePtr(converted);
}

}  // namespace

TextureManager::TextureManager(std::string dataDir, std::function<int()> ttfInit)
    : dataDir_(std::move(dataDir)) {
  if (ttfInit() != 0) {
    std::printf("Can't init SDL_ttf.\n");
    throw std::runtime_error("Can't init SDL_ttf.");
  }
  font = TTF_OpenFont((dataDir_ + "/Comfortaa Bold.ttf").c_str(), 24);
  if (font == nullptr) std::printf("openfont error: %s\n", SDL_GetError());
  instance = this;
}

TextureManager::~TextureManager() {
  tables_.clear();
  textOrder_.clear();
  textTextures.clear();
  textures.clear();
  if (font != nullptr) TTF_CloseFont(font);
  TTF_Quit();
  if (instance == this) instance = nullptr;
}

SDL_Surface* TextureManager::getTexture(std::string_view name) {
  auto it = textures.find(name);
  if (it == textures.end()) {
    // A failed load stays cached as null: the file is not tried again.
    const std::string path = dataDir_ + "/" + std::string(name);
    SurfacePtr loaded(IMG_Load(path.c_str()));
    loaded = toDisplayFormat(std::move(loaded));
    it = textures.emplace(name, std::move(loaded)).first;
  }
  return it->second.get();
}

SDL_Surface* TextureManager::firstTableTexture(const ImageTable& table, size_t i) {
  TableAnswers* t = nullptr;
  for (TableAnswers& known : tables_) {
    if (known.names == table.names && known.size == table.size) {
      t = &known;
      break;
    }
  }
  if (t == nullptr) t = &tables_.emplace_back(TableAnswers{table.names, table.size, std::vector<Answer>(table.size)});
  lastTable_ = table;
  lastAnswers_ = t->answers.data();
  Answer& a = t->answers[i];
  if (!a.known) {
    // Images are never unloaded while the manager lives, so the answer holds.
    a.image = getTexture(table.names[i]);
    a.known = true;
  }
  return a.image;
}

std::string_view TextureManager::nameOf(const SDL_Surface* image) const {
  if (image == nullptr) return {};
  for (const auto& [name, surface] : textures) {
    if (surface.get() == image) return name;
  }
  return {};
}

TextureManager::SharedSurface TextureManager::getTextTexture(const std::string& text) {
  if (auto it = textTextures.find(text); it != textTextures.end()) return it->second.surface;

  const float now = ::Time::instance->getTotalTime();
  // One stale entry at most per miss: the oldest, if it is stale.
  if (!textOrder_.empty()) {
    const auto oldest = textTextures.find(textOrder_.front());
    if (oldest == textTextures.end()) {
      textOrder_.pop_front();  // taken out of the cache by other means
    } else if (oldest->second.creationTime < now - kTextLifetime) {
      textOrder_.pop_front();
      textTextures.erase(oldest);  // holders of the surface keep it alive
    }
  }

  SDL_Surface* rendered = font != nullptr
                              ? platform::renderText(font, text.c_str(), SDL_Color{255, 255, 255, 0})
                              : blankText();
  TextTexture entry{now, share(rendered)};
  const auto added = textTextures.emplace(text, std::move(entry)).first;
  textOrder_.push_back(text);
  return added->second.surface;
}
