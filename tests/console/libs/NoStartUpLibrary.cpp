// A scanner library that lacks Tavrin_DLLStartUp.
extern "C" {
__attribute__((visibility("default"))) long Tavrin_GetState(long* state)
{
    *state = 7;
    return 0;
}
}
