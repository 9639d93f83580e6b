// The game's four globals, used only on the main-loop thread.
#pragma once

class Game;
class Camera;

extern int FieldWidth;
extern int FieldHeight;
extern Game* GameInstance;
extern Camera* CameraInstance;
