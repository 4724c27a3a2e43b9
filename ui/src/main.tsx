// The shared stylesheet comes first in the built one, so that each screen's rules, which
// refine the shared classes (a small button, a tinted card), win over them.
import './styles/index.css';
import { boot } from './boot';

boot(document.getElementById('root')!);
