#pragma once
// Sequences to start from in the Routines dialog's editor: the built-in QV,
// HRB and PLW sequences as a body for --sequence is written (LOAD_X where the
// built-ins load x, no ret), so each computes exactly what its built-in does.
#include <vector>

struct TSequenceTemplate {
    const char* Name;     // "QV"
    const char* Formula;  // what it computes, for the list to choose from
    const char* Body;
};

const std::vector<TSequenceTemplate>& SequenceTemplates();
