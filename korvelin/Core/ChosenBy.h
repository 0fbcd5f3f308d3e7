#pragma once

namespace korvelin {

// Who put a lighting on the keyboard: the user's own actions are recorded as the lighting the
// keyboard ends on (KeyboardCore::setActiveLight); what the program sends by itself (marking the
// stored choice, loading the list) is not.
enum class ChosenBy { user, program };

}  // namespace korvelin
