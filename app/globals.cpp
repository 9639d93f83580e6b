#include "app/globals.h"

int FieldWidth = 800;
int FieldHeight = 800;
Game* GameInstance = nullptr;
Camera* CameraInstance = nullptr;
