// The Game's text draws. The buffers, rectangles and colour live as long as the program, so a
// frame allocates nothing.
#include "render/screen_texts.h"

#include <climits>

#include "game/game.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/win32.h"

namespace screen_texts {

// A run of 25 days puts a time out of the int range, where the rules' truncation gives INT_MIN.
int RunningSeconds(DWORD now, float startTime) {
    const double elapsed = static_cast<double>(now) - static_cast<double>(startTime);
    return TruncateToInt(elapsed) / 1000;
}

FinalTime ResultTime(float shotDownTime, float startTime) {
    const double d = static_cast<double>(shotDownTime) - static_cast<double>(startTime);
    const int seconds = TruncateToInt(d) / 1000;
    const int milliseconds = TruncateToInt(d - 1000.0 * seconds);
    return {seconds, milliseconds};
}

}  // namespace screen_texts

namespace {

using namespace screen_texts;

WCHAR timeText[kTimeTextSize];
WCHAR resultText[kResultTextSize];
WCHAR titleText[kTitleTextSize];
RECT timeRect;
RECT resultRect;
RECT titleRect;
const D3DXCOLOR textColor(1, 1, 1, 1);

constexpr DWORD kSpriteFlags = D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE;

}  // namespace

// Without a font or a sprite (their creation failed) the texts are simply not shown.
void Game::DrawTimeText() const {
    if (!font || !sprite) return;
    sprite->Begin(kSpriteFlags);
    timeRect = kTimeTextRect;
    wsprintfW(timeText, kTimeTextFormat, RunningSeconds(timeGetTime(), startTime));
    font->DrawTextW(sprite, timeText, -1, &timeRect, DT_NOCLIP, textColor);
    sprite->End();
}

void Game::DrawResultText() const {
    if (!font || !sprite) return;
    sprite->Begin(kSpriteFlags);
    resultRect = kCentredTextRect;
    const FinalTime result = ResultTime(shotDownTime, startTime);
    wsprintfW(resultText, kResultTextFormat, result.seconds, result.milliseconds);
    font->DrawTextW(sprite, resultText, -1, &resultRect, DT_NOCLIP | DT_CENTER, textColor);
    sprite->End();
}

void Game::DrawTitleText() const {
    if (!font || !sprite) return;
    sprite->Begin(kSpriteFlags);
    titleRect = kCentredTextRect;
    wsprintfW(titleText, kTitleTextFormat);
    font->DrawTextW(sprite, titleText, -1, &titleRect, DT_NOCLIP | DT_CENTER, textColor);
    sprite->End();
}
