// The one Game and the one Camera, made and deleted with the device; used only on the main-loop
// thread. The field's size, the other two of the game's globals, is the rules' (game/field.h).
#pragma once

class Game;
class Camera;

extern Game* GameInstance;
extern Camera* CameraInstance;
