#pragma once
// The form's window as a drop target for its OnDropFile (inside the toolkit).

class TForm;

void AcceptFileDrops(TForm* form);
