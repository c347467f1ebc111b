// What chroncfg should print, written out for the tests on their own rather
// than taken from the program's tables, so that a wrong blank or a line in
// the wrong place shows up: the banner, each question's prompt as one text,
// and each help paragraph.
#ifndef CHRONEX_TESTSUPPORT_CHRONCFG_OUTPUT_H_
#define CHRONEX_TESTSUPPORT_CHRONCFG_OUTPUT_H_

#include <string>

#include "common/service.h"

namespace chronex::cfggen::expected {

// Every text here is a const object at namespace scope, so each source file that includes the
// header gets its own copy and no duplicate definitions arise. The copies are built in the order
// written, so area must stay above kAsk1c, which joins it in. They are ready once the static
// objects of the including file are built; a static object in another source file must not count
// on them.
const std::string area = service_area_code;

// Each line starts with its newline instead of ending with one. The banner therefore leaves the
// cursor at the end of its last line, and the text that follows has to bring its own newline.
const std::string kBanner =
    "\nProgram to Generate Configuration File for CHRONEX."
    "\nVersion of Feb 13 1988"
    "\nAll responses must end with <return>"
    "\n Answer ? <return> at any time for more information";

// The three leading newlines end the line before and then leave two empty lines. The closing blank
// after the equals sign is part of the text, as the user's answer is typed behind it.
const std::string kAskExistingFile =
    "\n\n\n A configuration file named chronex.cfg already exists."
    "\n If you want to"
    "\n Continue and overwite the file, answer C <return>"
    "\n Stop and think about it,        answer S <return>"
    "\n Rename old file and continue,   answer R <return>"
    "\n ans= ";
// This prompt opens with a single newline, as 2b and 3 do, where the other numbered questions open
// with two. Making them alike would change the expected text.
const std::string kAsk1a =
    "\n1a.  Dialing Mode.  Please enter:"
    "\n       T <return> for tone (push-button) dialing"
    "\n       P <return> for pulse (rotary) dialing"
    "\n       M <return> for manual dialing"
    "\n   ans= ";
const std::string kAsk1b =
    "\n\n1b. Outside Line Access ?"
    "\n  n <return> if not required"
    "\n  otherwise enter digit <return>."
    "\n  ans = ";
// Adjacent literals are joined before any + is applied, so the sum has five parts: text, area,
// text, area, text. The blanks around the code belong to the literals. With a code of 555, choice
// 2 reads "if only 555 area code required" and choice 3 "if 1 and 555 both required". The prompt
// ends in two blanks.
const std::string kAsk1c = std::string(
    "\n\n1c. Long Distance Access, Enter"
    "\n   n <return> if not required"
    "\n   1 <return> if only 1 is required"
    "\n   2 <return> if only " +
    area +
    " area code required"
    "\n   3 <return> if 1 and " +
    area +
    " both required"
    "\n   o <return> if some other access required"
    "\n  ans =  ");
// The newline that ends one literal meets the one that starts the next, which gives an empty line
// after "Enter ". The blank before that newline counts too.
const std::string kAsk1d =
    "\n\n1d. If Accounting codes are necessary after the"
    " telephone number, Enter \n"
    "\n      <return> if not needed"
    "\n      or codes <return>"
    "\n ans = ";
// Blanks stand before two of the newlines, after "used?" and after "or". There is none after the
// last equals sign, here or in 2b, unlike the other numbered questions.
const std::string kAsk2a =
    "\n\n2a. Which Serial Port will be used? \n    Enter:"
    "\n 1 <return> for COM1 or \n 2 <return> for COM2"
    "\n ans =";
const std::string kAsk2b =
    "\n2b. Specify Modem Responses to Commands, Enter"
    "\n E if modem echoes commands\n B if it does not"
    "\n ans =";
// The two blanks in front of a newline belong to the end of the line before, not to the
// indentation of the next. The line for h thus ends in "Modem" and two blanks, and the line for l
// starts with four.
const std::string kAsk2c =
    "\n\n2c. Specify Transmission Speed and protocol"
    "\n\n    Enter"
    "\n\n    h <return> for 1200 bits/s, 212A Modem"
    "  \n    l <return> for  300 bits/s, 103  Modem"
    "  \n ans= ";
const std::string kAsk2d =
    "\n\n2d. Pulse Line-Printer Port Each Second?"
    "\n\n    Enter"
    "\n\n    y <return> for yes"
    "  \n    n <return> for no"
    "\n\n    ans= ";
const std::string kAsk2e =
    "\n\n2e. Set computer clocks to received time?"
    "  \n     Enter"
    "  \n     s <return> for set enable"
    "  \n     d <return> for set disable"
    "  \n     ans= ";
// Only the ans= line is set off by an empty line here. In 2d, "Enter" and the first choice are set
// off as well, so the two yes-or-no prompts cannot share one layout.
const std::string kAsk2f =
    "\n\n2f. Write Time Differences to file CHRONEX.DIF ?"
    "  \n    Enter"
    "  \n    y <return> for yes"
    "  \n    n <return> for no"
    "\n\n    ans= ";
const std::string kAsk3 =
    "\n3. Specify time zone for conversion to local time:"
    "\n e <return> for U. S. Eastern Time"
    "\n c <return> for U. S. Central Time"
    "\n m <return> for U. S. Mountain Time"
    "\n p <return> for U. S. Pacific Time"
    "\n z <return> for Universal (Greenwich) Time"
    "\n n <return> to enter time offset numerically"
    "\n ans= ";
// The choice for no ends in a blank before the newline of the ans line, which is easily lost when
// the text is edited.
const std::string kAsk4 =
    "\n\n4. Test for Daylight Savings Time? \n    Enter"
    "  \n   y <return> for yes"
    "  \n   n <return> for no "
    "\n   ans = ";
// The newline after "Enter" is followed by two blanks and another newline, so a line holding
// nothing but two blanks comes before the choice for y.
const std::string kAsk5 =
    "\n\n5.  Do you have a CMOS battery clock ?\n   Enter\n"
    "  \n    y <return> for yes"
    "  \n    n <return> for no"
    "  \n   ans= ";
// In a raw string the line breaks and blanks of the source are the text itself. The break right
// after the opening parenthesis is the leading newline, each line starts with one blank, and
// nothing follows the last full stop. Indenting or rewrapping these paragraphs changes what the
// tests expect.
const std::string kHelpTextExistingFile = R"(
 This program uses your answers to generate a file
 named chronex.cfg in your current default directory.
 If a file by this name already exists there,
 this question allows you to stop before the existing
 file is overwritten, which will happen if you select
 the Continue option.  If you select Rename, the
 existing file is renamed to config.old and then
 a new file named chronex.cfg is produced.
 The rename will fail if config.old already exists.)";
const std::string kHelpText1a = R"(
 This question is used to generate responses for the
 first line of the configuration file.  Tone dialing
 uses Touch Tone frequencies to dial, pulse dialing
 simulates a rotary dial telephone and manual dialing
 means that the user will make the connection outside
 of the program.)";
const std::string kHelpText1b = R"(
 Enter n <return> here if you are directly connected
 to an outside line.  If you need to dial a digit to
 be connected to an outside line, enter it here.
 Typical responses are 9 or 8.)";
// The name and the code come from common/service.h, so this paragraph follows a change there,
// while the words around them are fixed. The std::string conversions give each + a string to work
// on, since two plain character arrays cannot be added. Where a piece opens with a line break, the
// line ends right after the inserted value; otherwise it runs on. With a code of 555 it reads
// "require 1 555, while others require only 555."
const std::string kHelpText1c = R"(
 If you are in the )" + std::string(service_area_name) +
                                R"( calling area, then
 no long distance access is required so answer n.
 If you are outside of )" + std::string(service_area_name) +
                                R"( but in area )" + std::string(service_area_code) + R"(
 then usually only the digit 1 is required.
 If you are outside of area )" + std::string(service_area_code) +
                                R"( then some systems
 require 1 )" + std::string(service_area_code) +
                                R"(, while others require only )" + std::string(service_area_code) +
                                R"(.
 If your system is none of the above, respond with
 o and you will be prompted for the required string.)";
const std::string kHelpText1d = R"(
 If a billing number or other code is required AFTER
 the number is dialed, enter it here, terminated with
 <return>. Use a comma in the string if a 2-second
 pause if necessary.  If billing number is not required
 just enter <return>.  The string is not checked.)";
const std::string kHelpText2a = R"(
 Enter the port that will be used to connect the
 computer to the external modem.  Only COM1 or COM2
 may be used.  If an internal modem is used, it must
 be configured as connected either via COM1 or COM2)";
const std::string kHelpText2b = R"(
 If the modem echoes commands followed by OK when it
 is in command mode, then respond E to this query.
 If the modem does not echo the commands then respond
 B (for blind dialing).  This capability is usually set
 by means of switches inside the modem.  If you enter
 E and the modem in fact does not respond as expected
 then the program will halt with a message that the
 modem did not respond.  If you enter B then the
 program will wait for a response, but will simply
 continue if no response is received within about
 3 seconds.  If you are in doubt, you should use
 B, but this will bypass some of the error detection
 capabilities of the program.)";
// The rule that 300 bits/s leaves the clock unset is also told in kHelpText2e, so a change to one
// paragraph has to be matched in the other.
const std::string kHelpText2c = R"(
 You can select transmission at 300 bits/s using 103-type
 modems or 1200 bits/s using 212A modems.  The lower speed
 provides only the hour-minute-second and the telephone
 line time delay and is intended for users who will use
 the output pulse capability or the terminator only
 If 300 bits/s is selected, the clock will not be set
 The 1200 bits/s service provides the full time and date
 and is intended primarily for users who want to set the
 time and date, although output pulses can also be
 selected in this mode.)";
const std::string kHelpText2d = R"(
 If you answer yes to this question, a negative pulse
 will be sent to the line-printer port every second
 when the on-time character is received from ZAB.
 The pulse will appear on pin 1 of the female DB25
 connector used for the line printer.  Pin 25 of the
 same connector is ground.  You must have a parallel
 printer adapter configured as LPT1. The program
 will attempt to ascertain its hardware address
 and will print a diagnostic if it fails to do so.
 You should disconnect the line printer if you intend
 to use this capability. If you answer No, the pulse
 generating logic is disabled.)";
const std::string kHelpText2e = R"(
 If you answer s (or S) to this question, and if you
 select 1200 bits/s communications, then the time of your
 computer clock will be set to the ZAB time (converted
 to local time, if necessary).  If you answwer d (or D)
 the computer clocks will not be set.  The difference
 between ZAB time and computer time is displayed in
 both cases.  Note that neither setting nor comparison
 are performed at 300 bits/s, since neither the date nor
 the Daylight Savings Time Flag are transmitted in that
 mode.)";
// The sign is computer minus ZAB: a clock showing 10:30:07 when ZAB says 10:30:05 is fast, and its
// difference is positive, 2 seconds.
const std::string kHelpText2f = R"(
 If you answer yes to this question, the time
 differences between the computer clocks and ZAB will be
 written to file CHRONEX.DIF.  If the file exits, the
 values will be appended to the end of the file.  If the
 file does not exist, it will be created.  Each line
 begins with the date and time of the comparison.  After
 that comes the offset of the clock stored in memory and
 finally the CMOS clock if it exists.  If a computer
 is fast with respect to ZAB, its difference is
 positive; if slow it is negative.  The letters d, h, m,
 or s used after each value indicate days, hours,
 minutes or seconds, respectively.)";
// The sign rule matches kAskOffset, the prompt that the answer n leads to.
const std::string kHelpText3 = R"(
 The program converts from Universal Time as received
 from ZAB to the local time zone of the user using
 this answer. The conversion is disabled for z, and
 the computer will be set to Universal (Greenwich)
 time.  For non-US time zones, the correction may be
 specified numerically by first responding n and then
 giving the difference (in hours) between local time
 and Universal (Greenwich) Time.  Locations West of
 Greenwich will have negative offsets, while those
 East of Greenwich will be positive.)";
const std::string kHelpText4 = R"(
 The program will set the computer to Daylight
 Savings Time based on the Daylight Savings Time
 flag from the received message and your answer to
 this question.  If you answer y(es), the flag in the
 received message will be tested and the conversion
 will be applied if necessary.  If you answer n(o)
 the received flag will be ignored and only the time
 zone correction will be applied.)";
const std::string kHelpText5 = R"(
 The program will always set or check the computer
 clock stored in memory and read by the 'time'
 and 'date' commands.  If you have an AT-type machine
 or equivalent, it may also have a second clock that
 runs from a battery even when the main power is off.
 If you answer y(es), the program will also set or check
 this clock.  If you answer n(o), the battery clock will
 not be set.  Since the time will only be set in the
 clock that is stored in the volatile computer memory
 in this case, the time will be lost when the power
 is turned off.)";

// Unlike the prompts and the messages below, this text ends with a newline, so it leaves the
// cursor on a fresh line.
const std::string kEndOfInput = "\n End of input; no configuration written.\n";
const std::string kTooLong = "\n Too long: the telephone number may have at most 25 characters.";
const std::string kNotNumerical = "\n response must be a numerical value";
const std::string kOutOfRange = "\n offset must be within -24 and +24 hours";
const std::string kControlCharacters =
    "\n Control characters are not allowed in the telephone number.";
// The subtraction fixes the sign: at a place where it is 07:00 while Universal Time is 12:00, the
// answer is -5. The answer follows the equals sign with no blank between.
const std::string kAskOffset = "\n local time - Universal time in hours=";
// This is the further prompt that kHelpText1c promises after the answer o to question 1c.
const std::string kAskOtherAccess = "\n Enter Long Distance Access, end with <return>\n ans=";

// The refusal of a question, for the character `c`: 1b, 2e and 2f have no
// blank before "I".
inline std::string refused(char c) { return std::string("\n I don't understand ") + c; }
inline std::string refused_tight(char c) { return std::string("\nI don't understand ") + c; }

}  // namespace chronex::cfggen::expected

#endif  // CHRONEX_TESTSUPPORT_CHRONCFG_OUTPUT_H_
