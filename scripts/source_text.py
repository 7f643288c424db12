"""The code of a C++ source file without its comments and string literals, for the checks of
scripts/ that look for names in the code."""
import re

_NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def code_of(path):
    """The file's text with every comment and string or character literal made a blank."""
    with open(path, encoding='utf-8', errors='replace') as f:
        return _NOT_CODE.sub(' ', f.read())
